#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_SYSTEMINFOCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_SYSTEMINFOCONTROLLER_H

#include <QMainWindow>

#include <vector>

class CPUInfoController;
class LogStream;
struct PSSEntry;
class QTreeWidget;
class QTreeWidgetItem;
class SystemAccessor;
class SystemTransitioner;
struct XPSSEntry;

namespace Ui {
class SystemInfoView;
}

// The "System Information" window: the family's live "CPU Info" tree and the firmware's
// _PSS and XPSS packages of every processor, read once at construction. Made once by the
// table controller; closing it only hides it.
class SystemInfoController : public QMainWindow
{
    Q_OBJECT

public:
    // Neither pointer is owned; the transitioner is only handed on to the CPU information
    // controller and may be null when there is none to read tables from.
    SystemInfoController(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                         QWidget* parent);
    ~SystemInfoController() override;

signals:
    // Drives the CPU information controller's refresh. Hides QWidget::update() in this class.
    void update();

public slots:
    void onUpdate();

private:
    void createCPUInfoController(SystemTransitioner* systemTransitioner);
    void readFirmwareTables(LogStream& log, bool& pssShown, bool& xpssShown);
    void addPSSItem(int apicId, const std::vector<PSSEntry>& entries);
    void addXPSSItem(int apicId, const std::vector<XPSSEntry>& entries);
    static void expandAndFit(QTreeWidget* tree);

    Ui::SystemInfoView* m_ui;
    SystemAccessor* m_systemAccessor;
    CPUInfoController* m_cpuInfo;
};

#endif
