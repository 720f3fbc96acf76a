/*
 * Moves transition timing values between one node's registers, its widgets and its configuration
 * keys. readRegisters() fills the boxes from the registers and ends in storeConfig(), which
 * mirrors them into the keys; loadConfig() goes from keys through boxes to writeRegisters() and
 * then reads back. A box index of -1 means no value, except for PllLockTime, whose value may be
 * kept beside the box. m_readFields remembers which reads succeeded, and a load skips the other
 * fields. The GfxNbPstateDis widgets are exchanged with their keys alone and touch no register
 * here.
 */
#include "highlevel/ui/settings/TransitionSettingsEditorVesk.h"

#include "ui_TransitionSettingsViewVesk.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/SlamTimeItems.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "lowlevel/Node.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>

namespace {

constexpr int PLL_LOCK_TIME_ITEMS = 6;
// Limits for loaded keys, each the largest number its field width holds: three bits give 7, one
// bit 1, two bits 3.
constexpr int THREE_BIT_MAX = 7;
constexpr int ONE_BIT_MAX = 1;
constexpr int TWO_BIT_MAX = 3;
// The upper ends of the two millisecond boxes serve again as key limits in checkConfig() and
// loadGfxNbPstateDisConfig().
constexpr int GFX_SET_FOR_MAX_MS = 100000;
constexpr int GFX_CLEAR_FOR_MAX_MS = 1000000;
constexpr int GFX_DEFAULT_MS = 500;
constexpr int SLAM_TIME_MODE_ROWS = 4;
constexpr int SLAM_TIME_MODE_COLUMNS = 4;

// The row number is the field value, since the box's index is written to SlamTimeMode unchanged:
// row 2 is 10b. Reordering the rows would make the box write another mode than it shows.
const char* const SLAM_TIME_MODE_CELLS[SLAM_TIME_MODE_ROWS][SLAM_TIME_MODE_COLUMNS] = {
    {"00b", "VSSlamTime", "<1 us", "AltvidVSSlamTime"},
    {"01b", "VSSlamTime", "AltvidVSSlamTime", "AltvidVSSlamTime"},
    {"10b", "0 us", "<1 us", "AltvidVSSlamTime"},
    {"11b", "VSSlamTime", "VSSlamTime", "VSSlamTime"},
};

// A spin box of milliseconds up to maximum, showing the default.
void setMilliseconds(QSpinBox* box, int maximum)
{
    // The range comes first because setValue() clamps to the current range, and a new spin box
    // ends at 99, which would cut 500 down.
    box->setRange(0, maximum);
    box->setValue(GFX_DEFAULT_MS);
}

} // namespace

// m_altVid is initialised from m_registers, so m_registers must stay declared before it. In the
// body, the items and key types must be in place before readRegisters() selects and stores values,
// and the signals are connected last, so that filling the widgets emits no change().
TransitionSettingsEditorVesk::TransitionSettingsEditorVesk(SystemAccessor* accessor, const Node* node,
                                                           QWidget* parent)
    : QWidget(parent), m_node(node), m_registers(accessor, node), m_altVid(m_registers.isAltVidSupported()),
      m_ui(new Ui::TransitionSettingsViewVesk)
{
    m_ui->setupUi(this);
    SlamTimeItems::addTo(m_ui->m_vsRampTime);
    SlamTimeItems::addTo(m_ui->m_vsSlamTime);
    setMilliseconds(m_ui->m_gfxnb_setFor, GFX_SET_FOR_MAX_MS);
    setMilliseconds(m_ui->m_gfxnb_clearFor, GFX_CLEAR_FOR_MAX_MS);
    if (m_altVid)
        buildSlamTimeModeTable();
    // Both groups stay hidden, yet their widgets still hold the values that the register and key
    // methods use.
    m_ui->m_altVidGroup->hide();
    m_ui->m_gfxNbPstateDis->hide();

    // The keys get their types at start-up, so that a file carrying them loads; a field whose
    // first read fails then leaves its key without a value (storeConfig).
    for (const char* name :
         {ConfigKeys::PLL_LOCK_TIME, ConfigKeys::SLAM_VID_MODE, ConfigKeys::VS_RAMP_TIME, ConfigKeys::VS_SLAM_TIME})
        transitionKey(name).setValue<int>(0);
    // The two AltVid keys get a type only on a node that has the fields; the same m_altVid test
    // guards their later use.
    if (m_altVid) {
        transitionKey(ConfigKeys::ALTVID_VS_SLAM_TIME).setValue<int>(0);
        transitionKey(ConfigKeys::SLAM_TIME_MODE).setValue<int>(0);
    }
    readRegisters();
    // readRegisters() stores the register keys only, so the GfxNbPstateDis keys get their first
    // values here, from the widgets: 500 ms for both times.
    storeGfxNbPstateDisConfig(this);

    // activated() is raised by a user's choice and not by setCurrentIndex(), so register reads and
    // loads do not emit change() through these boxes. The valueChanged() and toggled() signals
    // below also follow changes made in code.
    for (QComboBox* box : {m_ui->m_PllLockTime, m_ui->m_SlamVidMode, m_ui->m_vsRampTime, m_ui->m_vsSlamTime,
                           m_ui->m_altvidVSSlamTime, m_ui->m_slamTimeMode})
        connect(box, SIGNAL(activated(int)), this, SLOT(onChange()));
    connect(m_ui->m_gfxnb_setFor, SIGNAL(valueChanged(int)), this, SLOT(onChange()));
    connect(m_ui->m_gfxnb_clearFor, SIGNAL(valueChanged(int)), this, SLOT(onChange()));
    connect(m_ui->m_gfxnb_cycleDuringExecAll, SIGNAL(toggled(bool)), this, SLOT(onChange()));
}

TransitionSettingsEditorVesk::~TransitionSettingsEditorVesk()
{
    // The Ui object is not a QObject child, so it is freed by hand; the widgets it points to go
    // with this widget's own child tree.
    delete m_ui;
}

// The table is made without a parent; setting it as the box's view hands it to the box.
void TransitionSettingsEditorVesk::buildSlamTimeModeTable()
{
    QTableWidget* table = new QTableWidget(SLAM_TIME_MODE_ROWS, SLAM_TIME_MODE_COLUMNS);
    table->setHorizontalHeaderLabels({QStringLiteral("Bits"), QStringLiteral("P-state transition down"),
                                      QStringLiteral("Altvid entry"), QStringLiteral("Altvid exit")});
    for (int row = 0; row < SLAM_TIME_MODE_ROWS; ++row) {
        for (int column = 0; column < SLAM_TIME_MODE_COLUMNS; ++column) {
            QTableWidgetItem* item = new QTableWidgetItem(QString::fromLatin1(SLAM_TIME_MODE_CELLS[row][column]));
            // ItemIsSelectable alone drops ItemIsEnabled, so the cells after column 0 cannot be
            // picked by themselves. The box takes its text from column 0, its default model
            // column.
            if (column > 0)
                item->setFlags(Qt::ItemIsSelectable);
            table->setItem(row, column, item);
        }
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // The sizes are taken after the resize calls, as columnWidth() and rowHeight() return the
    // current ones. The minimum size then covers all columns, and the header plus four rows as
    // high as row 0.
    int width = 0;
    for (int column = 0; column < SLAM_TIME_MODE_COLUMNS; ++column)
        width += table->columnWidth(column);
    table->setMinimumWidth(width);
    table->setMinimumHeight(table->horizontalHeader()->height() + SLAM_TIME_MODE_ROWS * table->rowHeight(0));
    // The model must be set first: setView() gives the box's model to the view, and a QTableWidget
    // accepts no model but its own.
    m_ui->m_slamTimeMode->setModel(table->model());
    m_ui->m_slamTimeMode->setView(table);
}

// The entry is chosen by node id, so each node's editor reads and writes its own element.
Configuration& TransitionSettingsEditorVesk::transitionKey(const char* name) const
{
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::TRANSITION_SETTINGS)
        .indexById(unsigned(m_node->id)).child(name);
}

Configuration& TransitionSettingsEditorVesk::gfxKey(const char* name) const
{
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::GFX_NB_PSTATE_DIS)
        .indexById(unsigned(m_node->id)).child(name);
}

std::string TransitionSettingsEditorVesk::gfxPath(const char* name) const
{
    // Spells out by hand the path that gfxKey() walks, so the two must change together.
    return std::string(ConfigKeys::CPU_SETTINGS) + "/" + ConfigKeys::GFX_NB_PSTATE_DIS + "[" + std::to_string(m_node->id)
           + "]/" + name;
}

int TransitionSettingsEditorVesk::pllLockTimeValue() const
{
    // A selected item wins, so a user's choice replaces a kept 6 or 7. With 6 in the register the
    // box is at -1 and the kept 6 is returned; after a failed read both are -1, which means no
    // value to write or store.
    const int index = m_ui->m_PllLockTime->currentIndex();
    return index >= 0 ? index : m_pllLockTimeWithoutItem;
}

// A field whose read failed shows no value (and PllLockTime keeps none), so that a save
// leaves it alone.
void TransitionSettingsEditorVesk::readRegisters()
{
    // Starting from zero makes a field that fails now lose the bit of an earlier successful read.
    m_readFields = 0;
    bool ok = false;
    const int pllLockTime = int(m_registers.pllLockTime(&ok));
    m_readFields |= ok ? PllLockTime : 0;
    // The value is kept whether or not it has an item: a read of 3 gives 3 here and index 3, a
    // read of 7 gives 7 here and index -1.
    m_pllLockTimeWithoutItem = ok ? pllLockTime : -1;
    m_ui->m_PllLockTime->setCurrentIndex(ok && pllLockTime < PLL_LOCK_TIME_ITEMS ? pllLockTime : -1);
    const int slamVidMode = int(m_registers.slamVidMode(&ok));
    m_readFields |= ok ? SlamVidMode : 0;
    m_ui->m_SlamVidMode->setCurrentIndex(ok ? slamVidMode : -1);
    const int vsRampTime = int(m_registers.vsRampTime(&ok));
    m_readFields |= ok ? VsRampTime : 0;
    m_ui->m_vsRampTime->setCurrentIndex(ok ? vsRampTime : -1);
    const int vsSlamTime = int(m_registers.vsSlamTime(&ok));
    m_readFields |= ok ? VsSlamTime : 0;
    m_ui->m_vsSlamTime->setCurrentIndex(ok ? vsSlamTime : -1);
    if (m_altVid) {
        const int altvidVSSlamTime = int(m_registers.altvidVSSlamTime(&ok));
        m_readFields |= ok ? AltvidVSSlamTime : 0;
        m_ui->m_altvidVSSlamTime->setCurrentIndex(ok ? altvidVSSlamTime : -1);
        const int slamTimeMode = int(m_registers.slamTimeMode(&ok));
        m_readFields |= ok ? SlamTimeMode : 0;
        m_ui->m_slamTimeMode->setCurrentIndex(ok ? slamTimeMode : -1);
    }
    // The keys follow the boxes after each read, so they hold what the registers returned, not
    // what a load asked for.
    storeConfig();
}

bool TransitionSettingsEditorVesk::takesLoadedValue(Field field, const char* name) const
{
    // With only PllLockTime and VsRampTime read, m_readFields is 1 + 4 = 5, and testing
    // SlamVidMode (2) gives 0.
    return TimingRegisterField::takesLoadedValue((m_readFields & field) != 0, name, m_node->id);
}

// Writes the fields that are both in the mask and have a value. The values come from this editor's
// widgets while the target may be another node's registers, so one editor can serve several nodes.
// Each result goes to failures under the target's id and is not tested here, so a failed write
// does not hold back the fields after it.
void TransitionSettingsEditorVesk::writeRegisters(TransitionTimingRegistersVesk& target, TimingWriteFailures& failures,
                                                  int fields)
{
    const int node = target.node()->id;
    if ((fields & PllLockTime) && pllLockTimeValue() >= 0)
        failures.note(target.setPllLockTime(pllLockTimeValue()), "PllLockTime", node);
    // The setter takes a flag: index 0 becomes false, index 1 true.
    if ((fields & SlamVidMode) && m_ui->m_SlamVidMode->currentIndex() >= 0)
        failures.note(target.setSlamVidMode(m_ui->m_SlamVidMode->currentIndex() != 0), "SlamVidMode", node);
    if ((fields & VsRampTime) && m_ui->m_vsRampTime->currentIndex() >= 0)
        failures.note(target.setVsRampTime(m_ui->m_vsRampTime->currentIndex()), "VSRampTime", node);
    if ((fields & VsSlamTime) && m_ui->m_vsSlamTime->currentIndex() >= 0)
        failures.note(target.setVsSlamTime(m_ui->m_vsSlamTime->currentIndex()), "VSSlamTime", node);
    if (!m_altVid)
        return;
    if ((fields & AltvidVSSlamTime) && m_ui->m_altvidVSSlamTime->currentIndex() >= 0)
        failures.note(target.setAltvidVSSlamTime(m_ui->m_altvidVSSlamTime->currentIndex()), "AltvidVSSlamTime", node);
    if ((fields & SlamTimeMode) && m_ui->m_slamTimeMode->currentIndex() >= 0)
        failures.note(target.setSlamTimeMode(m_ui->m_slamTimeMode->currentIndex()), "SlamTimeMode", node);
}

// A field without a value (its read failed) leaves its key without one.
void TransitionSettingsEditorVesk::storeConfig()
{
    // pllLockTimeValue() is stored instead of the box's index, so that 6 or 7 reaches the key
    // although the box shows nothing.
    TimingConfigKey::store(transitionKey(ConfigKeys::PLL_LOCK_TIME), pllLockTimeValue());
    TimingConfigKey::store(transitionKey(ConfigKeys::SLAM_VID_MODE), m_ui->m_SlamVidMode->currentIndex());
    TimingConfigKey::store(transitionKey(ConfigKeys::VS_RAMP_TIME), m_ui->m_vsRampTime->currentIndex());
    TimingConfigKey::store(transitionKey(ConfigKeys::VS_SLAM_TIME), m_ui->m_vsSlamTime->currentIndex());
    if (m_altVid) {
        TimingConfigKey::store(transitionKey(ConfigKeys::ALTVID_VS_SLAM_TIME),
                               m_ui->m_altvidVSSlamTime->currentIndex());
        TimingConfigKey::store(transitionKey(ConfigKeys::SLAM_TIME_MODE), m_ui->m_slamTimeMode->currentIndex());
    }
}

// The keys as the load takes them, writing nothing: a value wider than its field throws.
void TransitionSettingsEditorVesk::checkConfig() const
{
    const TimingConfigKey::KeyOf keyOf = [this](const char* name) -> Configuration& { return transitionKey(name); };
    // A throwaway target: only whether take() throws matters here.
    int value = 0;
    // These limits must match those in loadConfig(), or a key could pass the check and still be
    // refused by the load.
    TimingConfigKey::take(keyOf, ConfigKeys::PLL_LOCK_TIME, THREE_BIT_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::SLAM_VID_MODE, ONE_BIT_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::VS_RAMP_TIME, THREE_BIT_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::VS_SLAM_TIME, THREE_BIT_MAX, value);
    if (m_altVid) {
        TimingConfigKey::take(keyOf, ConfigKeys::ALTVID_VS_SLAM_TIME, THREE_BIT_MAX, value);
        TimingConfigKey::take(keyOf, ConfigKeys::SLAM_TIME_MODE, TWO_BIT_MAX, value);
    }
    // The GfxNbPstateDis times are no register fields and loadConfig() does not take them, so they
    // are checked separately, against the maxima of their spin boxes.
    TimingConfigKey::checkInRange([this]() -> Configuration& { return gfxKey(ConfigKeys::SET_FOR); },
                                  gfxPath(ConfigKeys::SET_FOR), GFX_SET_FOR_MAX_MS);
    TimingConfigKey::checkInRange([this]() -> Configuration& { return gfxKey(ConfigKeys::CLEAR_FOR); },
                                  gfxPath(ConfigKeys::CLEAR_FOR), GFX_CLEAR_FOR_MAX_MS);
}

// Boxes from the loaded keys, then those values to this node's registers at once. A key
// without a value leaves its register field alone (one outside its field refuses the load),
// and so does every key of a field whose last read failed.
// The registers are read again afterwards, so that a write that failed shows in neither box
// nor key; it is kept in `failures`.
void TransitionSettingsEditorVesk::loadConfig(TimingWriteFailures& failures)
{
    const TimingConfigKey::KeyOf keyOf = [this](const char* name) -> Configuration& { return transitionKey(name); };
    // Collects the bits of the accepted keys, so that writeRegisters() leaves out boxes still
    // showing an earlier read. With PllLockTime and VsSlamTime accepted it is 1 + 8 = 9.
    int fields = 0;
    int value = 0;
    // take() stands before the read test, so a key outside its field refuses the load even when
    // that field could not be read. All keys are taken before the first write, so such a refusal
    // leaves the registers untouched.
    if (TimingConfigKey::take(keyOf, ConfigKeys::PLL_LOCK_TIME, THREE_BIT_MAX, value)
        && takesLoadedValue(PllLockTime, "PllLockTime")) {
        // A loaded 4 selects item 4; a loaded 6 sets the box to -1 and is written from the kept
        // value.
        m_pllLockTimeWithoutItem = value;
        m_ui->m_PllLockTime->setCurrentIndex(value < PLL_LOCK_TIME_ITEMS ? value : -1);
        fields |= PllLockTime;
    }
    if (TimingConfigKey::take(keyOf, ConfigKeys::SLAM_VID_MODE, ONE_BIT_MAX, value)
        && takesLoadedValue(SlamVidMode, "SlamVidMode")) {
        m_ui->m_SlamVidMode->setCurrentIndex(value);
        fields |= SlamVidMode;
    }
    if (TimingConfigKey::take(keyOf, ConfigKeys::VS_RAMP_TIME, THREE_BIT_MAX, value)
        && takesLoadedValue(VsRampTime, "VSRampTime")) {
        m_ui->m_vsRampTime->setCurrentIndex(value);
        fields |= VsRampTime;
    }
    if (TimingConfigKey::take(keyOf, ConfigKeys::VS_SLAM_TIME, THREE_BIT_MAX, value)
        && takesLoadedValue(VsSlamTime, "VSSlamTime")) {
        m_ui->m_vsSlamTime->setCurrentIndex(value);
        fields |= VsSlamTime;
    }
    if (m_altVid) {
        if (TimingConfigKey::take(keyOf, ConfigKeys::ALTVID_VS_SLAM_TIME, THREE_BIT_MAX, value)
            && takesLoadedValue(AltvidVSSlamTime, "AltvidVSSlamTime")) {
            m_ui->m_altvidVSSlamTime->setCurrentIndex(value);
            fields |= AltvidVSSlamTime;
        }
        if (TimingConfigKey::take(keyOf, ConfigKeys::SLAM_TIME_MODE, TWO_BIT_MAX, value)
            && takesLoadedValue(SlamTimeMode, "SlamTimeMode")) {
            m_ui->m_slamTimeMode->setCurrentIndex(value);
            fields |= SlamTimeMode;
        }
    }
    logDebug << "Transition settings: configuration load writes D18F3xA0/D8" << (m_altVid ? "/DC" : "")
             << " of node " << m_node->id << std::flush;
    // With no key accepted the mask is 0 and nothing is written.
    writeRegisters(m_registers, failures, fields);
    // This also renews m_readFields and the kept PllLockTime, on which the next load or write
    // depends.
    readRegisters();
}

// The keys are this node's but the values are the source editor's, so one node's settings can be
// stored under another; the constructor passes this editor itself.
void TransitionSettingsEditorVesk::storeGfxNbPstateDisConfig(const TransitionSettingsEditorVesk* source)
{
    gfxKey(ConfigKeys::SET_FOR).setValue<int>(source->m_ui->m_gfxnb_setFor->value());
    gfxKey(ConfigKeys::CLEAR_FOR).setValue<int>(source->m_ui->m_gfxnb_clearFor->value());
    gfxKey(ConfigKeys::CYCLE_DURING_EXEC_ALL).setValue<bool>(source->m_ui->m_gfxnb_cycleDuringExecAll->isChecked());
}

// The widgets are already connected to onChange(), so a loaded value that differs from the shown
// one emits change().
void TransitionSettingsEditorVesk::loadGfxNbPstateDisConfig()
{
    // The dwell thread reads these keys as they stand: one the box cannot show is not taken.
    m_ui->m_gfxnb_setFor->setValue(
        TimingConfigKey::takeOrKeep([this]() -> Configuration& { return gfxKey(ConfigKeys::SET_FOR); },
                                    ConfigKeys::SET_FOR, GFX_SET_FOR_MAX_MS, m_ui->m_gfxnb_setFor->value()));
    // The box's present value is passed as the one to keep; setting it again changes nothing and
    // raises no signal.
    m_ui->m_gfxnb_clearFor->setValue(
        TimingConfigKey::takeOrKeep([this]() -> Configuration& { return gfxKey(ConfigKeys::CLEAR_FOR); },
                                    ConfigKeys::CLEAR_FOR, GFX_CLEAR_FOR_MAX_MS, m_ui->m_gfxnb_clearFor->value()));
    m_ui->m_gfxnb_cycleDuringExecAll->setChecked(gfxKey(ConfigKeys::CYCLE_DURING_EXEC_ALL).getValue<bool>());
}

// The sender's argument is dropped: a listener learns that something changed, not which field.
void TransitionSettingsEditorVesk::onChange()
{
    emit change();
}
