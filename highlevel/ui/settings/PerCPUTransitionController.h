#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONCONTROLLER_H

#include <QString>
#include <QWidget>

class CPU;
class PerCPUTransitionSettings;

namespace Ui {
class PerCPUTransitionView;
}

// The page of one CPU's transition order, unsynchronized delay and custom order on the
// dialog's "Transition Settings" tab. It shows what the CPU's settings took last.
class PerCPUTransitionController : public QWidget
{
    Q_OBJECT

public:
    // `settings` is not owned and outlives the page.
    PerCPUTransitionController(PerCPUTransitionSettings* settings, QWidget* parent);
    ~PerCPUTransitionController() override;

    // Stores what this page shows as `cpu`'s settings (this page's CPU or another's).
    void storeFor(const CPU* cpu) const;
    QString orderText() const;
    QString customOrderText() const;

signals:
    void change();

public slots:
    // The CPU's settings take the stored values, and the page shows what they took.
    void reloadFromConfig();

private slots:
    void onOrderActivated(const QString& order);

private:
    void showTaken();

    Ui::PerCPUTransitionView* m_ui;
    PerCPUTransitionSettings* m_settings;
};

#endif
