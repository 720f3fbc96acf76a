/*
 * Builds a window that shows live CPU information beside the firmware's P-state tables. The
 * constructor does most of the work in a set order: it sets up the form, creates the family's CPU
 * tree controller, reads the firmware tables, puts a placeholder into a tree for which nothing was
 * found, and then fits the columns and the window. Afterwards onUpdate passes each call on to the
 * CPU controller through the update signal, while the PSS and XPSS trees keep what was read at
 * construction.
 */
#include "highlevel/ui/sysinfo/SystemInfoController.h"

#include "ui_SystemInfoView.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "highlevel/ui/WindowFit.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"
#include "lowlevel/ACPIException.h"
#include "lowlevel/ACPITables.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/PSS_generic.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "lowlevel/XPSS_generic.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

namespace {

// Control and status words are shown as the firmware holds them: "0x", upper-case digits,
// no leading zeros ("0x0" for zero).
QString hexText(uint64_t value)
{
    // The prefix is added after toUpper so that its "x" stays lower case: 255 gives "0xFF".
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

QString pstateText(size_t position)
{
    return QString::asprintf("PState %i", int(position));
}

// The five leading columns that PSS and XPSS rows share. The callers append their own register
// words, two for PSS and four for XPSS, so the order here must match the headers of both trees.
QStringList commonColumns(size_t position, uint32_t frequency, uint32_t power,
                          uint32_t transitionLatency, uint32_t busMasterLatency)
{
    return QStringList() << pstateText(position) << QString::number(frequency)
                         << QString::number(power) << QString::number(transitionLatency)
                         << QString::number(busMasterLatency);
}

QTreeWidgetItem* addCPUItem(QTreeWidget* tree, int apicId)
{
    return new QTreeWidgetItem(tree, QStringList(QString::asprintf("CPU %i", apicId)));
}

std::wstring wide(const char* text)
{
    return QString::fromUtf8(text).toStdWString();
}

} // namespace

SystemInfoController::SystemInfoController(SystemAccessor* systemAccessor,
                                           SystemTransitioner* systemTransitioner,
                                           QWidget* parent)
    : QMainWindow(parent),
      m_ui(new Ui::SystemInfoView),
      m_systemAccessor(systemAccessor),
      m_cpuInfo(nullptr)
{
    // The window's own logger passes every statement on to the root logger's appenders.
    Logger logger;
    logger.setThreshold(LogLevel::DEBUG);
    LogStream log(&logger, LogLevel::DEBUG);

    log << L"SystemInfoController constructor" << std::flush;
    m_ui->setupUi(this);
    // Takes this window out of the set that keeps a Qt application running, so closing the other
    // windows can end the program while this one is still open.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Must come after setupUi, which creates the tree widget that is handed to the controller.
    createCPUInfoController(systemTransitioner);

    log << L"Initializing ACPI" << std::flush;
    // Passed by reference rather than returned, so that they survive an exception: if the third
    // CPU throws, rows already added for the first two still count as found and no placeholder is
    // put beside them.
    bool pssShown = false;
    bool xpssShown = false;
    try {
        readFirmwareTables(log, pssShown, xpssShown);
    } catch (const ACPIException& error) {
        log << L"ACPI Exception while parsing PSS/XPSS: " << wide(error.what()) << std::flush;
    }
    if (!pssShown)
        new QTreeWidgetItem(m_ui->m_pssTree, QStringList(QStringLiteral("PSS Not Found")));
    if (!xpssShown)
        new QTreeWidgetItem(m_ui->m_xpssTree, QStringList(QStringLiteral("XPSS Not Found")));

    // Fitting waits until all rows exist, because column widths are taken from the contents.
    expandAndFit(m_ui->m_pssTree);
    expandAndFit(m_ui->m_xpssTree);
    expandAndFit(m_ui->m_cpuTree);
    // Opens showing the CPU Info tree's columns and as many of its rows as the screen holds.
    WindowFit::fit(this, QList<QTreeView*>() << m_ui->m_cpuTree);
}

SystemInfoController::~SystemInfoController()
{
    // The controller works on a tree inside this window, so it is deleted here in the body, before
    // the QMainWindow base destructor destroys the child widgets.
    delete m_cpuInfo;
    delete m_ui;
}

void SystemInfoController::onUpdate()
{
    emit update();
}

void SystemInfoController::createCPUInfoController(SystemTransitioner* systemTransitioner)
{
    CPUInfoFactoryParam param = {m_systemAccessor, systemTransitioner, m_ui->m_cpuTree};
    // The result is null when no controller could be made for this machine; the tree then stays
    // empty and no signal is connected.
    m_cpuInfo = FamilyFactory<CPUInfoController, CPUInfoFactoryParam>::createForSystem(
        *m_systemAccessor, param);
    if (m_cpuInfo)
        connect(this, SIGNAL(update()), m_cpuInfo, SLOT(onUpdate()));
}

// Fills the PSS and XPSS trees; an ACPIException leaves the items added so far and skips
// the remaining CPUs. The firmware tables are released before this returns.
void SystemInfoController::readFirmwareTables(LogStream& log, bool& pssShown, bool& xpssShown)
{
    const CPUTopology::CPUs& cpus = m_systemAccessor->topology()->cpus();
    // With no CPU there is no front() to take the memory accessor from. Both flags stay false, so
    // the constructor shows both placeholders.
    if (cpus.empty())
        return;
    ACPITables tables(m_systemAccessor->memory(cpus.front()));
    log << L"Initializing PSS" << std::flush;
    PSS_generic pss(tables);
    log << L"Initializing XPSS" << std::flush;
    XPSS_generic xpss(tables);

    for (const CPU* cpu : cpus) {
        std::vector<PSSEntry> pssEntries;
        // A return of 0 means success, yet an empty list still counts as not found. The vectors
        // are declared inside the loop so that entries of one CPU cannot carry over to the next.
        if (pss.get(cpu, pssEntries) == 0 && !pssEntries.empty()) {
            pssShown = true;
            addPSSItem(cpu->apicId, pssEntries);
        }
        std::vector<XPSSEntry> xpssEntries;
        if (xpss.get(cpu, xpssEntries) == 0 && !xpssEntries.empty()) {
            xpssShown = true;
            addXPSSItem(cpu->apicId, xpssEntries);
        }
    }
}

void SystemInfoController::addPSSItem(int apicId, const std::vector<PSSEntry>& entries)
{
    QTreeWidgetItem* cpuItem = addCPUItem(m_ui->m_pssTree, apicId);
    // The index doubles as the P-state number shown, so the rows keep the firmware's order,
    // beginning with "PState 0".
    for (size_t i = 0; i < entries.size(); ++i) {
        const PSSEntry& entry = entries[i];
        new QTreeWidgetItem(cpuItem, commonColumns(i, entry.CoreFrequency, entry.Power,
                                                   entry.TransitionLatency,
                                                   entry.BusMasterLatency)
                                         << hexText(entry.Control) << hexText(entry.Status));
    }
}

void SystemInfoController::addXPSSItem(int apicId, const std::vector<XPSSEntry>& entries)
{
    QTreeWidgetItem* cpuItem = addCPUItem(m_ui->m_xpssTree, apicId);
    for (size_t i = 0; i < entries.size(); ++i) {
        const XPSSEntry& entry = entries[i];
        // The control and status words and their masks go through littleEndianValue before
        // formatting, whereas the PSS rows format their words directly.
        new QTreeWidgetItem(
            cpuItem, commonColumns(i, entry.CoreFrequency, entry.Power, entry.TransitionLatency,
                                   entry.BusMasterLatency)
                         << hexText(XPSSEntry::littleEndianValue(entry.Control))
                         << hexText(XPSSEntry::littleEndianValue(entry.ControlMask))
                         << hexText(XPSSEntry::littleEndianValue(entry.Status))
                         << hexText(XPSSEntry::littleEndianValue(entry.StatusMask)));
    }
}

void SystemInfoController::expandAndFit(QTreeWidget* tree)
{
    // Expanding comes first because Qt measures only rows that are laid out; children of a
    // collapsed item would not widen their column.
    tree->expandAll();
    for (int column = 0; column < tree->columnCount(); ++column)
        tree->resizeColumnToContents(column);
}
