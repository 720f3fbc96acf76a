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
    void takeStoredValues();
    void refuse(const char* name, const QString& loaded, const QString& kept);

    Ui::PerCPUTransitionView* m_ui;
    const CPU* m_cpu;
    // The values last taken from the keys, which a key the runs cannot use gets back.
    QString m_order;
    int m_delay = 0;
    QString m_customOrder;
};

#endif
