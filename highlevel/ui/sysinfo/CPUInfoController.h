#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLER_H

#include <QObject>

// Fills the "CPU Info" tree of one processor family and refreshes its values. A family's
// controller is made by its factory in FamilyFactory<CPUInfoController, CPUInfoFactoryParam>;
// it builds its rows and fills them once before the factory returns, and the System
// Information window owns it.
class CPUInfoController : public QObject
{
    Q_OBJECT

public:
    explicit CPUInfoController(QObject* parent = nullptr);
    ~CPUInfoController() override;

public slots:
    // One refresh tick of the table controller's 100 ms timer. Called by the event loop
    // through the window's update() signal: implementations catch what they throw.
    virtual void onUpdate() = 0;
};

#endif
