#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_CONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_CONFIGCONTROLLER_H

#include "features/NBPStateTable.h"
#include "lowlevel/CPUTopology.h"
#include "pstates/CorePStateTable.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ColorSettingsController;
class CPUBoostSettings;
class CPU;
class Node;
class NBPStateConfigController;
class NodeBoostConfigController;
class PerCPUTransitionController;
class PerCPUTransitionSettings;
class PStateConfigController;
class QButtonGroup;
class QCloseEvent;
class QShowEvent;
class QStackedWidget;
class SystemAccessor;

namespace Ui {
class ConfigView;
}

// The settings dialog "Vantrel - Settings". Made once by the table controller and shown again
// and again. Its constructor writes every configuration key that the dialog and its per-CPU
// and per-node pages own, with their defaults and types, so that the command line and
// configuration files find them before the dialog is ever shown. The table controller
// follows it through its signals.
class ConfigController : public QDialog
{
    Q_OBJECT

public:
    // None of the pointers is owned; the NB table list is null on machines without NB
    // P-states.
    ConfigController(SystemAccessor* systemAccessor,
                     CorePStateTable::CorePStateTableList* pstateTables,
                     NBPStateTable::NBPStateTableList* nbPStateTables, QWidget* parent,
                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~ConfigController() override;

    // Tell the pages that the owner rebuilt its core or NB P-state tables.
    void emitPStatesLoaded(CorePStateTable::CorePStateTableList* tables);
    void emitNBPStatesLoaded(NBPStateTable::NBPStateTableList* tables);
    // Tells the owner that the configuration changed; after a load that a page stopped, the
    // window still follows the file's general settings.
    void emitConfigChanged();
    // After a load whose register writes were put back: the boost model reads the registers
    // again and every page shows, and stores, what they hold (as after Cancel).
    void showRegistersAfterFailedLoad();

    // Appends the integers of a custom transition order ("2, 0,1": commas or blanks between
    // them) to `order`. False at the first token that is no 32-bit integer; the integers read
    // before it stay appended. An empty text is read whole and appends nothing.
    static bool parseCustomOrder(const std::string& text, std::list<int>& order);

    // The first show opens the dialog wide enough for its tabs and its widest page, within
    // the screen.
    void setVisible(bool visible) override;

    // Esc: a cancel, refused like a close while tests run.
    void reject() override;

signals:
    void AutoModeSet(bool automatic);
    void saveCPUs(CPUTopology::CPUs& cpus);
    void cancel();
    void pstatesModified();
    void pstatesLoaded(CorePStateTable::CorePStateTableList* tables);
    void configChanged();
    void configLoaded();
    void reloadPStates(CorePStateTable::Source source);
    // The tables must be read again from their own source (a custom table from the P-state
    // registers): a configuration load restored the registers or changed the boosted count.
    void rereadPStates();
    void pstatesAllowUnfusedToggled(bool allow);
    void reloadNBPStates();
    void nbpstatesLoaded(NBPStateTable::NBPStateTableList* tables);
    void configMadeVisible();

public:
    // Whether the P-state tables a loaded configuration stores can be loaded; when they cannot,
    // the P-state page has shown why, and no page may take the load.
    bool acceptsStoredTables();
    // The check of a loaded configuration, made once it is in the tree and before any page
    // takes it: no key the program keeps once is given twice, and the pages read, without
    // writing, every stored value their load will read and check its counts. False, with the
    // "Configuration Error" box naming what is wrong, when the load must be refused whole.
    bool acceptsLoad();

public slots:
    void onAutoModeSet(bool automatic);
    // A configuration was loaded and committed (a file, or the command line): the dialog and
    // its pages show it and the owner is told. Errors of the pages reach the caller, which
    // reports them.
    void onConfigLoaded();
    void showGeneral();
    void showCPU(const CPU& cpu);
    void showConfigNode(const Node& node);
    void onreloadNBPStates();
    void showEvent(QShowEvent* event) override;
    // Counts of running core and solo NB test runs; while any runs the dialog cannot be
    // closed.
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The synchronisation box's pop-up closing without a choice.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSaveCPUs();
    void onSaveExitCPUs();
    void onSaveGeneral();
    void onSaveExitGeneral();
    void onCancel();
    void onCheckedCPUCountChanged(int count);
    void onCPUSelected(const CPU* cpu);
    void onChangeGeneral();
    void onChangeCPUs();
    void onSyncModeHighlighted(const QString& mode);
    void onSyncModeActivated(const QString& mode);
    void onChooseLogFile();
    void onLoggingToggled(bool enabled);
    void onPStatesModified();
    void reloadPerCPUPages();

private:
    void connectForm();
    void checkStoredRegisterFields();
    void checkStoredDelays();
    void setUpCPUTree();
    bool makeBoostPages();
    void makeNBPage(NBPStateTable::NBPStateTableList* nbPStateTables);
    void makeTransitionSettingsPage(CorePStateTable::CorePStateTableList* pstateTables);
    void makePStatePage(CorePStateTable::CorePStateTableList* pstateTables);
    void makePerCPUPages();
    ColorSettingsController* colorPage(const CPU* cpu);
    PerCPUTransitionController* transitionPage(const CPU* cpu);
    void putInPlace(QStackedWidget* stack, const CPU* cpu, QWidget* page);
    void writeGeneralKeys();
    void writeLoggingKeys();
    void writeSyncKeys();
    void refreshFromConfig();
    bool testsRunning() const;
    bool loadKeepsTableSource() const;
    void rereadTables();
    bool loadBoostSettings(bool& numBoostStatesChanged);
    std::vector<unsigned int> boostedCounts(CPUBoostSettings* boost) const;
    void warnBoostSettingsNotLoaded();
    void removeCPUTab(QWidget* page);
    bool promptSaveGeneral();
    bool promptSaveCPUs();
    bool saveGeneralSettings();
    bool saveCPUSettings();
    bool applyNodeBoost(CPUTopology::CPUs& cpus);
    bool validateNBPage();
    bool customOrderValid();
    void storePerCPUPages(const CPUTopology::CPUs& cpus);
    void finishSave(bool exit);
    void setRunControlsEnabled(bool enabled);
    void setSyncDelayEnabled(const QString& mode);
    QString checkedSorting() const;

    SystemAccessor* m_systemAccessor;
    bool m_generalChanged;
    bool m_cpusChanged;
    bool m_pstatesModified;
    QMap<QString, QString> m_modeHelp;
    Ui::ConfigView* m_ui;
    // Every CPU's transition settings; its colour and transition pages once made. Each CPU
    // keeps its place in both stacks from the start, in topology order.
    std::map<const CPU*, std::unique_ptr<PerCPUTransitionSettings>> m_transitionSettings;
    std::map<const CPU*, ColorSettingsController*> m_colorPages;
    std::map<const CPU*, PerCPUTransitionController*> m_transitionPages;
    std::map<const CPU*, int> m_pageIndex;
    QButtonGroup* m_sortGroup;
    NodeBoostConfigController* m_nodeBoostPage;
    NBPStateConfigController* m_nbPage;
    int m_runningCores;
    int m_soloNBRuns;
    int m_checkedCPUCount;
    PStateConfigController* m_pstatePage;
    bool m_fitted = false;
};

#endif
