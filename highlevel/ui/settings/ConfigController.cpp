#include "highlevel/ui/settings/ConfigController.h"

#include "ui_ConfigView.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/SystemFamily.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QShowEvent>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char* const DEFAULT_LOG_FILE = "VantrelLog.csv";
const char* const DEFAULT_SORTING = "Highest-to-lowest Frequency";
const char* const DEFAULT_SYNC_MODE = "Simultaneous";
constexpr int DEFAULT_SYNC_DELAY_MS = 500;

const char* const DEFAULT_TRANSITION_ORDER = "Down";
constexpr int DEFAULT_TRANSITION_DELAY_MS = 500;

constexpr int DEFAULT_GFX_SET_FOR_MS = 500;
constexpr int DEFAULT_GFX_CLEAR_FOR_MS = 500;

// The colours in which the main window paints a CPU's P-state buttons.
struct ColorDefault
{
    const char* key;
    Qt::GlobalColor color;
};
const ColorDefault DEFAULT_COLORS[] = {
    {"activeColor", Qt::green},
    {"inactiveColor", Qt::white},
    {"disabledColor", Qt::gray},
    {"errorColor", Qt::red},
};

std::string cpuChild(const CPU* cpu)
{
    return "CPU" + std::to_string(cpu->apicId);
}

Configuration& colorKey(const CPU* cpu, const char* name)
{
    return Configuration::instance().child("cpuSettings").child("colors").child(cpuChild(cpu)).child(
        name);
}

Configuration& transitionKey(const CPU* cpu, const char* name)
{
    return Configuration::instance()
        .child("cpuSettings")
        .child("genericTransitionSettings")
        .child(cpuChild(cpu))
        .child(name);
}

Configuration& gfxNbPstateDisKey(const Node* node, const char* name)
{
    return Configuration::instance()
        .child("cpuSettings")
        .child("gfxNbPstateDis")
        .index(unsigned(node->id))
        .child(name);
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
      m_runningCores(0),
      m_soloNBRuns(0)
{
    // The pages that show and edit the tables are made here once they exist.
    Q_UNUSED(pstateTables);
    Q_UNUSED(nbPStateTables);

    m_ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);

    writeNodeDefaults();
    writePerCPUDefaults();
    writeGeneralDefaults();

    m_generalChanged = false;
    m_cpusChanged = false;
}

ConfigController::~ConfigController()
{
    delete m_ui;
}

// The GfxNbPstateDis run settings of every node: the dwell times that the node's
// GfxNbPstateDis row reads, and whether cycling joins an Execute All.
void ConfigController::writeNodeDefaults()
{
    if (systemFamily(*m_systemAccessor) != CPUFeatures::Vesk)
        return;
    for (const Node* node : m_systemAccessor->topology()->nodes()) {
        gfxNbPstateDisKey(node, "setFor").setValue<int>(DEFAULT_GFX_SET_FOR_MS);
        gfxNbPstateDisKey(node, "clearFor").setValue<int>(DEFAULT_GFX_CLEAR_FOR_MS);
        gfxNbPstateDisKey(node, "cycleDuringExecAll").setValue<bool>(false);
    }
}

// Colours and transition settings of every CPU, replacing what the keys held.
void ConfigController::writePerCPUDefaults()
{
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        for (const ColorDefault& color : DEFAULT_COLORS)
            colorKey(cpu, color.key).setValue<QColor>(QColor(color.color));
        transitionKey(cpu, "transitionOrder").setValue<std::string>(DEFAULT_TRANSITION_ORDER);
        transitionKey(cpu, "delay").setValue<int>(DEFAULT_TRANSITION_DELAY_MS);
        transitionKey(cpu, "customOrder").setValue<std::string>(std::string());
    }
}

void ConfigController::writeGeneralDefaults()
{
    Configuration& config = Configuration::instance();
    const QString logFile = QFileInfo(QDir::current(), DEFAULT_LOG_FILE).absoluteFilePath();
    config.child("general").child("loggingEnabled").setValue<bool>(true);
    config.child("general").child("logfile").setValue<std::string>(logFile.toStdString());
    config.child("general").child("sorting").setValue<std::string>(DEFAULT_SORTING);
    config.child("syncmode").setValue<std::string>(DEFAULT_SYNC_MODE);
    config.child("syncdelay").setValue<int>(DEFAULT_SYNC_DELAY_MS);
    config.child("syncRandom").setValue<bool>(false);
}

void ConfigController::emitPStatesLoaded(CorePStateTable::CorePStateTableList* tables)
{
    emit pstatesLoaded(tables);
}

void ConfigController::emitNBPStatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    emit nbpstatesLoaded(tables);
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

void ConfigController::onConfigLoaded()
{
    refreshFromConfig();
    const bool boostLoaded = loadBoostSettings();
    emit configLoaded();
    if (m_pstatesModified) {
        emit pstatesModified();
        m_pstatesModified = false;
    }
    emit configChanged();
    if (!boostLoaded)
        warnBoostSettingsNotLoaded();
    m_generalChanged = false;
    m_cpusChanged = false;
}

// Applies the loaded boost settings to the hardware and tells the owner the loaded boost
// mode. True when the family has no boost model; an exception out of the load counts as a
// failed load.
bool ConfigController::loadBoostSettings()
{
    CPUBoostSettingsParams params{m_systemAccessor};
    CPUBoostSettings* boost =
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*m_systemAccessor, params);
    if (!boost)
        return true;
    bool loaded = false;
    try {
        loaded = boost->loadFromConfig();
    } catch (const std::exception& error) {
        logWarn << L"Boost settings not loaded: " << error.what() << std::flush;
    }
    if (boost->hasAutomaticMode())
        emit AutoModeSet(boost->isAutomaticMode());
    return loaded;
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
    Q_UNUSED(cpu); // selected in the CPU tree once the tab has one
    m_ui->m_tabs->setCurrentWidget(m_ui->cpu);
    show();
}

void ConfigController::showConfigNode(const Node& node)
{
    Q_UNUSED(node); // its NB page and first CPU are selected once the tab has them
    m_ui->m_tabs->setCurrentWidget(m_ui->cpu);
    show();
}

void ConfigController::onreloadNBPStates()
{
    emit reloadNBPStates();
}

void ConfigController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->type() == QEvent::Show)
        MessageBoxes::guarded(this, [this] { emit configMadeVisible(); });
}

void ConfigController::onCoresStarted(int count)
{
    m_runningCores += count;
}

void ConfigController::onCoresStopped(int count)
{
    m_runningCores -= count;
}

void ConfigController::onSoloNBStarted()
{
    ++m_soloNBRuns;
}

void ConfigController::onSoloNBStopped()
{
    --m_soloNBRuns;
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

// Shows the committed configuration. The dialog's own widgets are the General tab and the
// synchronisation settings; until they exist there is nothing to set but the change flags,
// which setting the widgets would have raised.
void ConfigController::refreshFromConfig()
{
    m_generalChanged = false;
    m_cpusChanged = false;
    m_pstatesModified = false;
}

bool ConfigController::testsRunning() const
{
    return m_runningCores != 0 || m_soloNBRuns != 0;
}
