#include "highlevel/ui/settings/ConfigController.h"

#include "ui_ConfigView.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/SystemFamily.h"
#include "app/ValueIterator.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsErr.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/WindowFit.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"
#include "highlevel/ui/editors/NBSettingsErr.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "highlevel/ui/settings/ColorSettingsController.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"
#include "highlevel/ui/settings/PerCPUTransitionController.h"
#include "highlevel/ui/settings/BoostedCountCheck.h"
#include "highlevel/ui/settings/PerCPUTransitionSettings.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "lowlevel/RegisterWriteJournal.h"
#include "lowlevel/SystemAccessor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char* const DEFAULT_LOG_FILE = "VantrelLog.csv";

const char* const UNSYNCHRONIZED = "Unsynchronized";

CPUBoostSettings* boostSettings(SystemAccessor* accessor)
{
    return FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
        *accessor, CPUBoostSettingsParams{accessor});
}

QVBoxLayout* bareVBox(QWidget* owner)
{
    QVBoxLayout* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QHBoxLayout* bareHBox(QWidget* owner)
{
    QHBoxLayout* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// One whitespace-separated token as a 32-bit signed decimal number with an optional sign;
// a token that does not start with one fails. Trailing text after the digits is left for
// the next token, as a stream read does ("3x" gives 3, then fails on "x").
bool readInt(const char*& cursor, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = int(number);
    cursor = end;
    return true;
}

} // namespace

ConfigController::ConfigController(SystemAccessor* systemAccessor,
                                   CorePStateTable::CorePStateTableList* pstateTables,
                                   NBPStateTable::NBPStateTableList* nbPStateTables,
                                   QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_systemAccessor(systemAccessor),
      m_generalChanged(false),
      m_cpusChanged(false),
      m_pstatesModified(false),
      m_ui(new Ui::ConfigView),
      m_sortGroup(nullptr),
      m_nodeBoostPage(nullptr),
      m_nbPage(nullptr),
      m_runningCores(0),
      m_soloNBRuns(0),
      m_checkedCPUCount(0),
      m_pstatePage(nullptr)
{
    m_ui->setupUi(this);
    connectForm();
    setAttribute(Qt::WA_QuitOnClose, false);

    m_sortGroup = new QButtonGroup(this);
    m_sortGroup->setExclusive(true);
    m_sortGroup->addButton(m_ui->m_general_highestToLowestFreq);
    m_sortGroup->addButton(m_ui->m_general_lowestToHighestFreq);
    m_sortGroup->addButton(m_ui->m_general_highestToLowestVolt);
    m_sortGroup->addButton(m_ui->m_general_lowestToHighestVolt);
    connect(m_ui->m_general_logfile, SIGNAL(textChanged(const QString&)), this, SLOT(onChangeGeneral()));
    connect(m_ui->m_general_loggingEnabled, SIGNAL(toggled(bool)), this, SLOT(onChangeGeneral()));
    connect(m_sortGroup, &QButtonGroup::idClicked, this, &ConfigController::onChangeGeneral);

    m_ui->m_cpus_pstatesUnfusedValues->hide();

    setUpCPUTree();
    makeBoostPages();
    makeNBPage(nbPStateTables);
    makeTransitionSettingsPage(pstateTables);
    makePStatePage(pstateTables);
    makePerCPUPages();

    connect(m_ui->m_general_loggingEnabled, SIGNAL(toggled(bool)), this, SLOT(onLoggingToggled(bool)));
    connect(m_ui->m_general_chooseLogFile, SIGNAL(clicked()), this, SLOT(onChooseLogFile()));

    m_ui->m_general_logfile->setText(QFileInfo(QDir::current(), DEFAULT_LOG_FILE).absoluteFilePath());

    m_modeHelp.insert("Simultaneous", "Transition P-States on all cores simultaneously.");
    m_modeHelp.insert("Sequential", "Transition P-States one core at a time.");
    m_modeHelp.insert("All-Combinations", "Transition through all combinations of P-States.");
    m_modeHelp.insert(UNSYNCHRONIZED, "Do not synchronize P-State transitions between cores.");
    m_ui->m_transitionModeHelp->setText(m_modeHelp.value(m_ui->m_cpu_synchMode->currentText()));

    writeGeneralKeys();

    m_generalChanged = false;
    m_cpusChanged = false;
}

// The connections that come with the form: buttons, the General tab's edits and the
// synchronisation box (its change flag first, then the pending mode).
void ConfigController::connectForm()
{
    connect(m_ui->m_cpus_save, SIGNAL(clicked()), this, SLOT(onSaveCPUs()));
    connect(m_ui->m_cpus_saveExit, SIGNAL(clicked()), this, SLOT(onSaveExitCPUs()));
    connect(m_ui->m_general_save, SIGNAL(clicked()), this, SLOT(onSaveGeneral()));
    connect(m_ui->m_general_saveExit, SIGNAL(clicked()), this, SLOT(onSaveExitGeneral()));
    connect(m_ui->m_cancel, SIGNAL(clicked()), this, SLOT(onCancel()));
    connect(m_ui->m_cancel_2, SIGNAL(clicked()), this, SLOT(onCancel()));
    connect(m_ui->m_general_logfile, SIGNAL(textChanged(QString)), this, SLOT(onChangeGeneral()));
    for (QAbstractButton* radio : {static_cast<QAbstractButton*>(m_ui->m_general_highestToLowestFreq),
                                   static_cast<QAbstractButton*>(m_ui->m_general_highestToLowestVolt),
                                   static_cast<QAbstractButton*>(m_ui->m_general_lowestToHighestFreq),
                                   static_cast<QAbstractButton*>(m_ui->m_general_lowestToHighestVolt)})
        connect(radio, SIGNAL(toggled(bool)), this, SLOT(onChangeGeneral()));
    connect(m_ui->m_cpu_synchMode, SIGNAL(activated(int)), this, SLOT(onChangeCPUs()));
    connect(m_ui->m_cpu_synchMode, &QComboBox::textHighlighted, this,
            &ConfigController::onSyncModeHighlighted);
    connect(m_ui->m_cpu_synchMode, &QComboBox::textActivated, this, &ConfigController::onSyncModeActivated);
    // Highlighting shows a mode's help; a pop-up closed without a choice (Escape, a click
    // outside) puts back the help of the mode the box shows.
    m_ui->m_cpu_synchMode->view()->window()->installEventFilter(this);
}

// Packages are shown only when the first package holds more than one node; a family whose
// settings apply per node (Brix) cannot tick single cores.
void ConfigController::setUpCPUTree()
{
    CPUTopology* topology = m_systemAccessor->topology();
    CPUTreeSelector* tree = m_ui->m_cpuSelector;
    tree->setTopology(topology);
    if (systemFamily(*m_systemAccessor) == CPUFeatures::Brix)
        tree->setEnabledDepth(2);
    CPUTreeSelector::Levels levels = CPUTreeSelector::Nodes | CPUTreeSelector::Cores;
    if (!topology->packages().empty() && topology->packages().front()->nodes.size() != 1)
        levels |= CPUTreeSelector::Packages;
    tree->setShownLevels(levels);
    connect(tree, SIGNAL(checkedCPUCountChanged(int)), this, SLOT(onCheckedCPUCountChanged(int)));
    connect(tree, SIGNAL(cpuSelected(const CPU*)), this, SLOT(onCPUSelected(const CPU*)));
}

// True when both boost pages exist; otherwise the "Boost Configuration" tab is removed.
bool ConfigController::makeBoostPages()
{
    m_nodeBoostPage = FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>::createForSystem(
        *m_systemAccessor, NodeBoostConfigParam{m_systemAccessor, m_ui->m_NodeBoostSettingFrame});
    PerCPUBoostConfigController* cpuPage =
        FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>::createForSystem(
            *m_systemAccessor, PerCPUBoostConfigParam{m_systemAccessor, m_ui->m_CoreBoostSettingFrame});
    if (!m_nodeBoostPage || !cpuPage) {
        // A lone page has no tab to live on.
        delete m_nodeBoostPage;
        delete cpuPage;
        m_nodeBoostPage = nullptr;
        removeCPUTab(m_ui->m_BoostTab);
        return false;
    }
    bareVBox(m_ui->m_NodeBoostSettingFrame)->addWidget(m_nodeBoostPage);
    bareVBox(m_ui->m_CoreBoostSettingFrame)->addWidget(cpuPage);
    connect(this, SIGNAL(cancel()), cpuPage, SLOT(onCancel()));
    connect(this, SIGNAL(cancel()), m_nodeBoostPage, SLOT(onCancel()));
    connect(m_ui->m_cpuSelector, SIGNAL(cpuSelected(const CPU*)), cpuPage, SLOT(onCPUSelected(const CPU*)));
    connect(m_ui->m_cpuSelector, SIGNAL(cpuSelected(const CPU*)), m_nodeBoostPage,
            SLOT(onCPUSelected(const CPU*)));
    connect(m_nodeBoostPage, SIGNAL(saveCPUs(CPUTopology::CPUs&)), cpuPage, SLOT(onSave(CPUTopology::CPUs&)));
    connect(m_nodeBoostPage, SIGNAL(boostLock(bool)), cpuPage, SLOT(boostLock(bool)));
    connect(m_nodeBoostPage, SIGNAL(AutoMode(bool)), cpuPage, SLOT(AutoMode(bool)));
    connect(m_nodeBoostPage, SIGNAL(AutoModeSet(bool)), this, SLOT(onAutoModeSet(bool)));
    connect(m_nodeBoostPage, SIGNAL(updateCPUs()), cpuPage, SLOT(onUpdateCPUs()));
    connect(this, SIGNAL(configLoaded()), cpuPage, SLOT(onConfigLoaded()));
    connect(this, SIGNAL(configLoaded()), m_nodeBoostPage, SLOT(onConfigLoaded()));
    return true;
}

// Without NB tables or an NB page the tab goes, looked up by its page wherever it stands.
void ConfigController::makeNBPage(NBPStateTable::NBPStateTableList* nbPStateTables)
{
    if (nbPStateTables) {
        m_nbPage = FamilyFactory<NBPStateConfigController, NBPStateConfigParam>::createForSystem(
            *m_systemAccessor, NBPStateConfigParam{m_systemAccessor, nbPStateTables, m_ui->m_NBPStateSettings});
    }
    if (!m_nbPage) {
        removeCPUTab(m_ui->m_NBPStateSettings);
        return;
    }
    QVBoxLayout* layout = new QVBoxLayout(m_ui->m_NBFrame);
    layout->addWidget(m_nbPage);
    connect(this, SIGNAL(cancel()), m_nbPage, SLOT(onCancel()));
    connect(m_ui->m_cpuSelector, SIGNAL(cpuSelected(const CPU*)), m_nbPage, SLOT(onCPUSelected(const CPU*)));
    connect(this, SIGNAL(saveCPUs(CPUTopology::CPUs&)), m_nbPage, SLOT(onSave(CPUTopology::CPUs&)));
    connect(m_nbPage, SIGNAL(reloadNBPStates()), this, SLOT(onreloadNBPStates()));
    connect(this, SIGNAL(nbpstatesLoaded(NBPStateTable::NBPStateTableList*)), m_nbPage,
            SLOT(onnbpstatesLoaded(NBPStateTable::NBPStateTableList*)));
    connect(this, SIGNAL(configLoaded()), m_nbPage, SLOT(onConfigLoaded()));
    connect(this, SIGNAL(configMadeVisible()), m_nbPage, SLOT(OnConfigMadeVisible()));
}

void ConfigController::makeTransitionSettingsPage(CorePStateTable::CorePStateTableList* pstateTables)
{
    QHBoxLayout* layout = bareHBox(m_ui->m_transitionSettingsFrame);
    TransitionSettingsController* page =
        FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
            *m_systemAccessor, TransitionSettingsParams{m_systemAccessor, pstateTables,
                                                        m_ui->m_transitionSettingsFrame});
    if (!page)
        return;
    layout->addWidget(page);
    connect(page, SIGNAL(change()), this, SLOT(onChangeCPUs()));
    connect(m_ui->m_cpuSelector, SIGNAL(cpuSelected(const CPU*)), page, SLOT(onCPUSelected(const CPU*)));
    connect(this, SIGNAL(saveCPUs(CPUTopology::CPUs&)), page, SLOT(onSave(CPUTopology::CPUs&)));
    connect(this, SIGNAL(cancel()), page, SLOT(onCancel()));
    connect(this, SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)), page,
            SLOT(onPStatesUpdated(CorePStateTable::CorePStateTableList*)));
    connect(this, SIGNAL(configLoaded()), page, SLOT(onConfigLoaded()));
}

void ConfigController::makePStatePage(CorePStateTable::CorePStateTableList* pstateTables)
{
    QHBoxLayout* layout = bareHBox(m_ui->m_pstateConfigFrame);
    m_pstatePage = FamilyFactory<PStateConfigController, PStateConfigParam>::createForSystem(
        *m_systemAccessor, PStateConfigParam{m_systemAccessor, pstateTables, m_ui->m_pstateConfigFrame});
    if (!m_pstatePage)
        return;
    layout->addWidget(m_pstatePage);
    connect(m_pstatePage, SIGNAL(change()), this, SLOT(onChangeCPUs()));
    connect(m_pstatePage, SIGNAL(pstatesModified()), this, SLOT(onPStatesModified()));
    connect(m_ui->m_cpuSelector, SIGNAL(cpuSelected(const CPU*)), m_pstatePage,
            SLOT(onCPUSelected(const CPU*)));
    connect(this, SIGNAL(saveCPUs(CPUTopology::CPUs&)), m_pstatePage, SLOT(onSave(CPUTopology::CPUs&)));
    connect(this, SIGNAL(cancel()), m_pstatePage, SLOT(onCancel()));
    connect(this, SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)), m_pstatePage,
            SLOT(onPStatesUpdated(CorePStateTable::CorePStateTableList*)));
    connect(this, SIGNAL(pstatesAllowUnfusedToggled(bool)), m_pstatePage, SLOT(allowUnfusedValuesToggled(bool)));
    connect(this, SIGNAL(configLoaded()), m_pstatePage, SLOT(onConfigLoaded()));
    connect(m_pstatePage, SIGNAL(reloadPStates(CorePStateTable::Source)), this,
            SIGNAL(reloadPStates(CorePStateTable::Source)));
}

// One colour page and one transition page per CPU, in topology order; the first CPU's pages
// are shown first. Every CPU's keys get their defaults now, but its pages are made when the
// CPU is first shown, in the places kept for them: most of a large machine's CPUs are never
// shown.
void ConfigController::makePerCPUPages()
{
    m_ui->m_colorStack->removeWidget(m_ui->page_2);
    delete m_ui->page_2;
    m_ui->m_perCPUTransitionStack->removeWidget(m_ui->page_3);
    delete m_ui->page_3;
    const CPUTopology::CPUs& cpus = m_systemAccessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        ColorSettingsController::writeDefaults(cpu);
        m_transitionSettings[cpu].reset(new PerCPUTransitionSettings(cpu));
        m_pageIndex[cpu] = m_ui->m_colorStack->addWidget(new QWidget(m_ui->m_colorStack));
        m_ui->m_perCPUTransitionStack->addWidget(new QWidget(m_ui->m_perCPUTransitionStack));
    }
    connect(this, SIGNAL(cancel()), this, SLOT(reloadPerCPUPages()));
    if (!cpus.empty()) {
        colorPage(cpus.front());
        transitionPage(cpus.front());
    }
}

// The CPU's colour page, made on the first call; null for a CPU not in the topology.
ColorSettingsController* ConfigController::colorPage(const CPU* cpu)
{
    auto made = m_colorPages.find(cpu);
    if (made != m_colorPages.end())
        return made->second;
    if (!m_pageIndex.count(cpu))
        return nullptr;
    ColorSettingsController* page = new ColorSettingsController(cpu, m_ui->m_colorStack);
    putInPlace(m_ui->m_colorStack, cpu, page);
    connect(page, SIGNAL(change()), this, SLOT(onChangeCPUs()));
    m_colorPages[cpu] = page;
    return page;
}

PerCPUTransitionController* ConfigController::transitionPage(const CPU* cpu)
{
    auto made = m_transitionPages.find(cpu);
    if (made != m_transitionPages.end())
        return made->second;
    auto settings = m_transitionSettings.find(cpu);
    if (settings == m_transitionSettings.end())
        return nullptr;
    PerCPUTransitionController* page =
        new PerCPUTransitionController(settings->second.get(), m_ui->m_perCPUTransitionStack);
    putInPlace(m_ui->m_perCPUTransitionStack, cpu, page);
    connect(page, SIGNAL(change()), this, SLOT(onChangeCPUs()));
    m_transitionPages[cpu] = page;
    return page;
}

// The page takes the place kept for its CPU, and is shown when the place was.
void ConfigController::putInPlace(QStackedWidget* stack, const CPU* cpu, QWidget* page)
{
    const int index = m_pageIndex.at(cpu);
    QWidget* kept = stack->widget(index);
    const bool shown = stack->currentWidget() == kept;
    stack->insertWidget(index, page);
    stack->removeWidget(kept);
    delete kept;
    if (shown)
        stack->setCurrentWidget(page);
}

void ConfigController::removeCPUTab(QWidget* page)
{
    const int index = m_ui->m_cpu_tabs->indexOf(page);
    if (index >= 0)
        m_ui->m_cpu_tabs->removeTab(index);
}

ConfigController::~ConfigController()
{
    delete m_ui;
}

// The six general and synchronisation keys, from the widgets as they stand.
void ConfigController::writeGeneralKeys()
{
    writeLoggingKeys();
    writeSyncKeys();
}

// general/: logging and sorting.
void ConfigController::writeLoggingKeys()
{
    Configuration& config = Configuration::instance();
    config.child(ConfigKeys::GENERAL)
        .child(ConfigKeys::LOGGING_ENABLED)
        .setValue<bool>(m_ui->m_general_loggingEnabled->isChecked());
    config.child(ConfigKeys::GENERAL)
        .child(ConfigKeys::LOG_FILE)
        .setValue<std::string>(m_ui->m_general_logfile->text().toStdString());
    config.child(ConfigKeys::GENERAL).child(ConfigKeys::SORTING).setValue<std::string>(checkedSorting().toStdString());
}

void ConfigController::writeSyncKeys()
{
    Configuration& config = Configuration::instance();
    config.child(ConfigKeys::SYNC_MODE).setValue<std::string>(m_ui->m_cpu_synchMode->currentText().toStdString());
    config.child(ConfigKeys::SYNC_DELAY).setValue<int>(m_ui->m_syncDelay->value());
    config.child(ConfigKeys::SYNC_RANDOM).setValue<bool>(m_ui->m_syncRandom->isChecked());
}

QString ConfigController::checkedSorting() const
{
    QAbstractButton* checked = m_sortGroup->checkedButton();
    return checked ? checked->text() : QString();
}

void ConfigController::emitPStatesLoaded(CorePStateTable::CorePStateTableList* tables)
{
    emit pstatesLoaded(tables);
}

void ConfigController::emitNBPStatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    emit nbpstatesLoaded(tables);
}

void ConfigController::emitConfigChanged()
{
    emit configChanged();
}

void ConfigController::showRegistersAfterFailedLoad()
{
    MessageBoxes::guarded(this, [this] {
        CPUBoostSettingsParams params{m_systemAccessor};
        if (CPUBoostSettings* boost =
                FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*m_systemAccessor, params)) {
            boost->readNodeBoost();
            boost->readCoreBoost();
        }
        emit cancel();
    });
}

bool ConfigController::parseCustomOrder(const std::string& text, std::list<int>& order)
{
    std::string blanks = text;
    for (char& c : blanks) {
        if (c == ',')
            c = ' ';
    }
    const char* cursor = blanks.c_str();
    for (;;) {
        while (*cursor != '\0' && std::isspace(static_cast<unsigned char>(*cursor)))
            ++cursor;
        if (*cursor == '\0')
            return true;
        int value = 0;
        if (!readInt(cursor, value))
            return false;
        order.push_back(value);
    }
}

void ConfigController::onAutoModeSet(bool automatic)
{
    emit AutoModeSet(automatic);
}

// The colour and per-CPU transition pages, which cannot throw, take the file before any
// family page, so that a family page that throws cannot leave them on the values shown
// before (a later Save CPUs would store those over the file's).
bool ConfigController::acceptsStoredTables()
{
    return !m_pstatePage || m_pstatePage->acceptsStoredTables();
}

// The transition settings and boost keys as their loads take them, writing nothing: a value
// wider than its register field throws ConfigException.
void ConfigController::checkStoredRegisterFields()
{
    if (const TransitionSettingsController* timing = findChild<TransitionSettingsController*>())
        timing->checkStoredConfiguration();
    CPUBoostSettingsParams params{m_systemAccessor};
    if (CPUBoostSettings* boost =
            FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*m_systemAccessor, params)) {
        boost->checkConfig();
        BoostedCountCheck(m_systemAccessor).check();
    }
}

// The delays the runs read as they stand, taken by no register: one the boxes cannot hold
// refuses the file as a value beyond its type does, rather than being passed over.
void ConfigController::checkStoredDelays()
{
    Configuration& config = Configuration::instance();
    TimingConfigKey::checkInRange([&config]() -> Configuration& { return config.child(ConfigKeys::SYNC_DELAY); },
                                  ConfigKeys::SYNC_DELAY, m_ui->m_syncDelay->maximum());
    for (const CPU* cpu : m_systemAccessor->topology()->cpus())
        PerCPUTransitionSettings::checkStoredDelay(cpu);
}

bool ConfigController::acceptsLoad()
{
    Configuration& config = Configuration::instance();
    try {
        const std::string repeated = config.firstRepeatedKey();
        if (!repeated.empty())
            throw ConfigException("The key " + repeated + " is given more than once; it holds one value.");
        if (m_pstatePage)
            m_pstatePage->checkStoredConfiguration();
        if (m_nbPage)
            m_nbPage->checkStoredConfiguration();
        checkStoredRegisterFields();
        checkStoredDelays();
    } catch (const ConfigException& refusal) {
        config.size();
        const std::string reason =
            refusal.key().empty() ? refusal.what() : "The key " + refusal.key() + " holds no value.";
        MessageBoxes::showConfigurationError(this, QString::fromStdString(reason));
        return false;
    } catch (const std::exception& refusal) {
        // A stored value of another type than its key's, say: the load could not take it either.
        config.size();
        MessageBoxes::showConfigurationError(this, QString::fromUtf8(refusal.what()));
        return false;
    }
    return acceptsStoredTables();
}

void ConfigController::onConfigLoaded()
{
    // Stored tables that cannot be loaded refuse the whole load before any page writes a register.
    if (!acceptsStoredTables())
        return;
    reloadPerCPUPages();
    refreshFromConfig();
    const bool keepsSource = loadKeepsTableSource();
    bool numBoostStatesChanged = false;
    const bool boostLoaded = loadBoostSettings(numBoostStatesChanged);
    emit configLoaded();
    if (numBoostStatesChanged && !m_pstatePage)
        emit reloadPStates(CorePStateTable::Msr);
    else if (keepsSource && (numBoostStatesChanged || m_pstatePage->restoresRegistersOnLoad()))
        rereadTables();
    if (m_pstatesModified) {
        emit pstatesModified();
        m_pstatesModified = false;
    }
    emit configChanged();
    // A failed register write fails the whole load, whose one box names the register.
    if (!boostLoaded && !RegisterWriteJournal::openOneHasFailedWrite())
        warnBoostSettingsNotLoaded();
    m_generalChanged = false;
    m_cpusChanged = false;
}

// Whether the configuration just loaded leaves the P-state tables to their own source: its
// stored word is "auto", names no source or is missing, so the P-state page neither brings
// stored tables back nor reloads them from a source of its own.
bool ConfigController::loadKeepsTableSource() const
{
    if (!m_pstatePage)
        return false;
    const std::string word = PStatePageSupport::storedSourceWord();
    CorePStateTable::Source source = CorePStateTable::Auto;
    return !sourceOfName(word, source) || source == CorePStateTable::Auto;
}

// The tables the load kept no longer match the registers the page restored, or the boosted
// count the load set: the owner reads them again from their own source. The tree then names
// the source the tables came from, in its own word, so that a later save brings back these.
void ConfigController::rereadTables()
{
    emit rereadPStates();
}

// Applies the loaded boost settings to the hardware and tells the owner the loaded boost
// mode. True when the family has no boost model; an exception out of the load counts as a
// failed load. A changed boosted count of some node reshapes the core P-state tables:
// numBoostStatesChanged asks for them to be read again.
bool ConfigController::loadBoostSettings(bool& numBoostStatesChanged)
{
    numBoostStatesChanged = false;
    CPUBoostSettingsParams params{m_systemAccessor};
    CPUBoostSettings* boost =
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*m_systemAccessor, params);
    if (!boost)
        return true;
    const std::vector<unsigned int> before = boostedCounts(boost);
    bool loaded = false;
    try {
        loaded = boost->loadFromConfig();
    } catch (const std::exception& error) {
        logWarn << L"Boost settings not loaded: " << error.what() << std::flush;
    }
    numBoostStatesChanged = boostedCounts(boost) != before;
    if (boost->hasAutomaticMode())
        emit AutoModeSet(boost->isAutomaticMode());
    return loaded;
}

std::vector<unsigned int> ConfigController::boostedCounts(CPUBoostSettings* boost) const
{
    std::vector<unsigned int> counts;
    for (const Node* node : m_systemAccessor->topology()->nodes())
        counts.push_back(boost->numBoostStates(node->id));
    return counts;
}

void ConfigController::warnBoostSettingsNotLoaded()
{
    MessageBoxes::warning(this, QStringLiteral("Error Loading config."),
                          QStringLiteral("Error loading Boost Configuration."));
}

void ConfigController::showGeneral()
{
    m_ui->m_tabs->setCurrentWidget(m_ui->general);
    show();
}

void ConfigController::showCPU(const CPU& cpu)
{
    m_ui->m_tabs->setCurrentWidget(m_ui->cpu);
    m_ui->m_cpuSelector->selectCPU(cpu);
    show();
}

// The node's NB page when the family has one; the inner tab stays as it is otherwise.
void ConfigController::showConfigNode(const Node& node)
{
    m_ui->m_tabs->setCurrentWidget(m_ui->cpu);
    if (m_ui->m_cpu_tabs->indexOf(m_ui->m_NBPStateSettings) >= 0)
        m_ui->m_cpu_tabs->setCurrentWidget(m_ui->m_NBPStateSettings);
    if (!node.cpus.empty())
        m_ui->m_cpuSelector->selectCPU(*node.cpus.front());
    show();
}

void ConfigController::onreloadNBPStates()
{
    emit reloadNBPStates();
}

void ConfigController::setVisible(bool visible)
{
    if (visible && !m_fitted) {
        m_fitted = true;
        WindowFit::fit(this);
    }
    QDialog::setVisible(visible);
}

void ConfigController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->type() == QEvent::Show)
        MessageBoxes::guarded(this, [this] { emit configMadeVisible(); });
}

// The run counters never go below zero, so an unmatched stop cannot keep the lock-out on.
void ConfigController::onCoresStarted(int count)
{
    m_runningCores += count;
    setRunControlsEnabled(false);
}

void ConfigController::onCoresStopped(int count)
{
    m_runningCores = std::max(0, m_runningCores - count);
    if (!testsRunning())
        setRunControlsEnabled(true);
}

void ConfigController::onSoloNBStarted()
{
    ++m_soloNBRuns;
    setRunControlsEnabled(false);
}

void ConfigController::onSoloNBStopped()
{
    m_soloNBRuns = std::max(0, m_soloNBRuns - 1);
    if (!testsRunning())
        setRunControlsEnabled(true);
}

void ConfigController::setRunControlsEnabled(bool enabled)
{
    m_ui->m_cancel_2->setEnabled(enabled);
    m_ui->m_general_save->setEnabled(enabled);
    m_ui->m_general_saveExit->setEnabled(enabled);
    m_ui->m_cancel->setEnabled(enabled);
    const bool cpuSaves = enabled && m_checkedCPUCount > 0 && !testsRunning();
    m_ui->m_cpus_save->setEnabled(cpuSaves);
    m_ui->m_cpus_saveExit->setEnabled(cpuSaves);
}

void ConfigController::onCheckedCPUCountChanged(int count)
{
    MessageBoxes::guarded(this, [this, count] {
        if (count <= 0) {
            m_ui->m_cpus_save->setEnabled(false);
            m_ui->m_cpus_saveExit->setEnabled(false);
        } else if (!testsRunning()) {
            m_ui->m_cpus_save->setEnabled(true);
            m_ui->m_cpus_saveExit->setEnabled(true);
        }
        m_checkedCPUCount = count;
    });
}

void ConfigController::closeEvent(QCloseEvent* event)
{
    if (testsRunning()) {
        event->ignore();
        return;
    }
    onCancel();
    event->accept();
}

void ConfigController::reject()
{
    if (!testsRunning())
        onCancel();
}

// The pages drop their edits; whatever they throw is reported and the rollback and the hide
// still happen, so a cancel always leaves the committed configuration in force.
void ConfigController::onCancel()
{
    MessageBoxes::guarded(this, [this] { emit cancel(); });
    Configuration::instance().rollback();
    refreshFromConfig();
    hide();
}

void ConfigController::onSaveGeneral()
{
    MessageBoxes::guarded(this, [this] {
        if (promptSaveCPUs() && saveGeneralSettings())
            finishSave(false);
    });
}

void ConfigController::onSaveExitGeneral()
{
    MessageBoxes::guarded(this, [this] {
        if (promptSaveCPUs() && saveGeneralSettings())
            finishSave(true);
    });
}

void ConfigController::onSaveCPUs()
{
    MessageBoxes::guarded(this, [this] {
        if (promptSaveGeneral() && saveCPUSettings())
            finishSave(false);
    });
}

void ConfigController::onSaveExitCPUs()
{
    MessageBoxes::guarded(this, [this] {
        if (promptSaveGeneral() && saveCPUSettings())
            finishSave(true);
    });
}

// The owner hears of modified P-states before it hears of the changed configuration.
void ConfigController::finishSave(bool exit)
{
    if (m_pstatesModified) {
        emit pstatesModified();
        m_pstatesModified = false;
    }
    emit configChanged();
    if (exit)
        hide();
}

// Cancel is the default answer, so that Enter never writes registers by habit.
bool ConfigController::promptSaveGeneral()
{
    if (!m_generalChanged)
        return true;
    const QMessageBox::StandardButton answer = MessageBoxes::question(
        this, QStringLiteral("Vantrel"),
        QStringLiteral("General Settings have been changed. Save General settings as well?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return saveGeneralSettings();
    return true;
}

bool ConfigController::promptSaveCPUs()
{
    if (!m_cpusChanged)
        return true;
    const QMessageBox::StandardButton answer = MessageBoxes::question(
        this, QStringLiteral("Vantrel"),
        QStringLiteral("CPU Settings have been changed. Save CPU settings as well?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer != QMessageBox::Yes)
        return true;
    if (m_ui->m_cpus_save->isEnabled())
        return saveCPUSettings();
    MessageBoxes::information(this, QStringLiteral("Vantrel"),
                              QStringLiteral("At least one CPU must be checked to receive the settings"));
    m_ui->m_tabs->setCurrentWidget(m_ui->cpu);
    return false;
}

bool ConfigController::saveGeneralSettings()
{
    writeLoggingKeys();
    m_generalChanged = false;
    return true;
}

// Every check runs before anything is written: the NB page's check and the custom order
// come before the node boost page applies its registers, so a refused save writes nothing.
bool ConfigController::saveCPUSettings()
{
    CPUBoostSettings* boost = boostSettings(m_systemAccessor);
    if (boost)
        boost->snapshotNumBoostStates();
    CPUTopology::CPUs cpus = m_ui->m_cpuSelector->checkedCPUs();
    if (!validateNBPage() || !customOrderValid())
        return false;
    if (!applyNodeBoost(cpus))
        return false;

    emit saveCPUs(cpus);
    storePerCPUPages(cpus);

    writeSyncKeys();

    if ((boost && boost->numBoostStatesChangedSinceSnapshot()) ||
        (m_pstatePage && m_pstatePage->needsReload()))
        emit reloadPStates(CorePStateTable::Msr);
    m_cpusChanged = false;
    return true;
}

// A refused BoostLock change stops the save; every other boost error lets it go on.
bool ConfigController::applyNodeBoost(CPUTopology::CPUs& cpus)
{
    if (!m_nodeBoostPage)
        return true;
    try {
        m_nodeBoostPage->apply(cpus);
    } catch (const CPUBoostSettingsErr& error) {
        if (error.code() == 0) {
            MessageBoxes::information(this, QStringLiteral("Vantrel"),
                                      QStringLiteral("Boost Lock could not be modified."));
            return false;
        }
    }
    return true;
}

bool ConfigController::validateNBPage()
{
    if (!m_nbPage)
        return true;
    try {
        m_nbPage->validate();
    } catch (const NBSettingsErr& error) {
        if (error.code() >= 0 && error.code() <= 2) {
            MessageBoxes::information(
                this, QStringLiteral("Vantrel"),
                QStringLiteral("NbPsCtrlDis is not enabled. Please enable NbPsCtrlDis first and save. "
                               "And then change NB Vid."));
        } else if (error.code() == 3 || error.code() == 4) {
            MessageBoxes::information(this, QStringLiteral("Vantrel"),
                                      QStringLiteral("NbPsLock is enabled. NBPsCtrlDis and NbPs1Vid cannot be edited."));
        } else if (*error.what()) {
            MessageBoxes::information(this, QStringLiteral("Vantrel"), QString::fromUtf8(error.what()));
        }
        return false;
    }
    return true;
}

// Only the shown page's custom order is checked; it is the one copied to the ticked CPUs.
bool ConfigController::customOrderValid()
{
    PerCPUTransitionController* shown =
        qobject_cast<PerCPUTransitionController*>(m_ui->m_perCPUTransitionStack->currentWidget());
    if (!shown || shown->orderText() != QLatin1String("Custom"))
        return true;
    std::list<int> order;
    if (parseCustomOrder(shown->customOrderText().toStdString(), order) && !order.empty())
        return true;
    MessageBoxes::critical(this, QStringLiteral("Error"), QStringLiteral("Invalid Custom Transition Order"));
    return false;
}

// The shown CPU's colours and transition settings go to every ticked CPU; then every CPU's
// settings take what is stored again, and every page shows it.
void ConfigController::storePerCPUPages(const CPUTopology::CPUs& cpus)
{
    ColorSettingsController* shownColors = qobject_cast<ColorSettingsController*>(m_ui->m_colorStack->currentWidget());
    PerCPUTransitionController* shownTransition =
        qobject_cast<PerCPUTransitionController*>(m_ui->m_perCPUTransitionStack->currentWidget());
    for (const CPU* cpu : cpus) {
        if (!m_pageIndex.count(cpu))
            continue;
        if (shownColors)
            shownColors->storeFor(cpu);
        if (shownTransition)
            shownTransition->storeFor(cpu);
    }
    reloadPerCPUPages();
}

void ConfigController::reloadPerCPUPages()
{
    for (auto& page : m_colorPages)
        page.second->reloadFromConfig();
    for (auto& settings : m_transitionSettings) {
        auto page = m_transitionPages.find(settings.first);
        if (page != m_transitionPages.end())
            page->second->reloadFromConfig();
        else
            settings.second->takeStoredValues();
    }
}

void ConfigController::onCPUSelected(const CPU* cpu)
{
    if (ColorSettingsController* colors = colorPage(cpu))
        m_ui->m_colorStack->setCurrentWidget(colors);
    if (PerCPUTransitionController* transition = transitionPage(cpu))
        m_ui->m_perCPUTransitionStack->setCurrentWidget(transition);
}

void ConfigController::onLoggingToggled(bool enabled)
{
    m_ui->m_general_chooseLogFile->setEnabled(enabled);
    m_ui->m_general_logfile->setEnabled(enabled);
}

void ConfigController::onSyncModeHighlighted(const QString& mode)
{
    m_ui->m_transitionModeHelp->setText(m_modeHelp.value(mode));
}

bool ConfigController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == m_ui->m_cpu_synchMode->view()->window())
        m_ui->m_transitionModeHelp->setText(m_modeHelp.value(m_ui->m_cpu_synchMode->currentText()));
    return QDialog::eventFilter(watched, event);
}

// Only the pending copy: the rest of the program reads the committed mode, which a CPU save
// sets and a cancel restores.
void ConfigController::onSyncModeActivated(const QString& mode)
{
    MessageBoxes::guarded(this, [this, &mode] {
        Configuration::instance().child(ConfigKeys::SYNC_MODE).setTempValue<std::string>(mode.toStdString());
        setSyncDelayEnabled(mode);
        // The pop-up closes before the box takes the chosen mode.
        m_ui->m_transitionModeHelp->setText(m_modeHelp.value(mode));
    });
}

void ConfigController::setSyncDelayEnabled(const QString& mode)
{
    const bool synchronized = mode != QLatin1String(UNSYNCHRONIZED);
    m_ui->m_syncDelayLabel->setEnabled(synchronized);
    m_ui->m_syncDelay->setEnabled(synchronized);
}

void ConfigController::onChooseLogFile()
{
    MessageBoxes::guarded(this, [this] {
        const QString file = MessageBoxes::getSaveFileName(this, QStringLiteral("Select Log File"),
                                                           m_ui->m_general_logfile->text(),
                                                           QStringLiteral("Comma Separated Value (*.csv)"));
        if (!file.isEmpty())
            m_ui->m_general_logfile->setText(file);
    });
}

void ConfigController::onChangeGeneral()
{
    logDebug << L"General Change" << std::flush;
    m_generalChanged = true;
}

void ConfigController::onChangeCPUs()
{
    m_cpusChanged = true;
}

void ConfigController::onPStatesModified()
{
    m_pstatesModified = true;
}

// Shows the committed configuration. Setting the widgets fires their change signals, so the
// flags are cleared last.
void ConfigController::refreshFromConfig()
{
    Configuration& config = Configuration::instance();
    m_ui->m_general_loggingEnabled->setChecked(
        config.child(ConfigKeys::GENERAL).child(ConfigKeys::LOGGING_ENABLED).getValue<bool>());
    m_ui->m_general_logfile->setText(
        QString::fromStdString(config.child(ConfigKeys::GENERAL).child(ConfigKeys::LOG_FILE).getValue<std::string>()));
    const QString mode = QString::fromStdString(config.child(ConfigKeys::SYNC_MODE).getValue<std::string>());
    m_ui->m_cpu_synchMode->setCurrentIndex(
        m_ui->m_cpu_synchMode->findText(mode, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The runs read the delay as it stands: one the box cannot show is not taken.
    m_ui->m_syncDelay->setValue(
        TimingConfigKey::takeOrKeep([&config]() -> Configuration& { return config.child(ConfigKeys::SYNC_DELAY); },
                                    ConfigKeys::SYNC_DELAY, m_ui->m_syncDelay->maximum(), m_ui->m_syncDelay->value()));
    m_ui->m_syncRandom->setChecked(config.child(ConfigKeys::SYNC_RANDOM).getValue<bool>());
    setSyncDelayEnabled(m_ui->m_cpu_synchMode->currentText());
    m_ui->m_transitionModeHelp->setText(m_modeHelp.value(m_ui->m_cpu_synchMode->currentText()));
    const QString sorting =
        QString::fromStdString(config.child(ConfigKeys::GENERAL).child(ConfigKeys::SORTING).getValue<std::string>());
    for (QAbstractButton* button : m_sortGroup->buttons()) {
        if (button->text() == sorting) {
            button->setChecked(true);
            break;
        }
    }
    m_generalChanged = false;
    m_cpusChanged = false;
    m_pstatesModified = false;
}

bool ConfigController::testsRunning() const
{
    return m_runningCores != 0 || m_soloNBRuns != 0;
}
