#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONCONTROLLER_H

#include <QString>
#include <QWidget>

class CPU;

namespace Ui {
class PerCPUTransitionView;
}

// One CPU's transition order, unsynchronized delay and custom order, kept under
// cpuSettings/genericTransitionSettings/CPU<APIC ID>. One page per CPU on the dialog's
// "Transition Settings" tab.
class PerCPUTransitionController : public QWidget
{
    Q_OBJECT

public:
    // Writes the CPU's keys from the fresh form ("Down", 500, empty), replacing what they held.
    PerCPUTransitionController(const CPU* cpu, QWidget* parent);
    ~PerCPUTransitionController() override;

    // Stores what `source` (this page or another) shows as this page's CPU's settings.
    void copyFrom(const PerCPUTransitionController* source);
    QString orderText() const;
    QString customOrderText() const;

signals:
    void change();

public slots:
    void reloadFromConfig();

private slots:
    void onOrderActivated(const QString& order);

private:
    Ui::PerCPUTransitionView* m_ui;
    const CPU* m_cpu;
};

#endif
