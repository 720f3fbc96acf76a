#include "highlevel/ui/editors/NBPStateEditorSorn.h"

#include "ui_NBPStateEditorSorn.h"

#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "features/NBPStateSornPirk.h"
#include "highlevel/ui/editors/FieldBoxes.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "highlevel/ui/editors/NBPStateSornTexts.h"
#include "highlevel/ui/editors/NBSettingsErr.h"
#include "lowlevel/BitField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int VID_COLUMN = 0;
const int DID_COLUMN = 1;
const int VOLTAGE_COLUMN = 2;
const int FREQUENCY_COLUMN = 3;

// Validation codes the dialog turns into its boxes.
const int VID_WITHOUT_CTRL_DIS_IN_HARDWARE = 1;
const int VID_WITHOUT_CTRL_DIS_TICKED = 2;
const int CTRL_DIS_LOCKED = 3;
const int NBP1_VID_LOCKED = 4;
const int F6X90_UNREAD = 5;

// The page's keys are those of node 0.
const int NODE0 = 0;

unsigned readKey(const char* key)
{
    return nbkeys::readNode(NODE0, key);
}

void writeKey(const char* key, unsigned value)
{
    nbkeys::writeNode(NODE0, key, value);
}

using bitfield::field;
using bitfield::withField;

int rowOf(const NBPStateSornPirk& state)
{
    return state.index() == 1 ? 1 : 0;
}

QString hexText(unsigned value)
{
    return QString("0x%1").arg(value, 0, 16);
}

// Loaded values wider than their field are neither cut to fit nor skipped: such a value
// refuses the whole load (nbkeys::fits throws).
bool fits(const char* key, unsigned value, uint32_t mask)
{
    return nbkeys::fits(nbkeys::nodePath(NODE0, key), value, mask);
}

using Editor = NBPStateEditorSorn;

// A register field of the page and its key, in the order the keys are stored and loaded.
struct KeyField
{
    const char* key;
    unsigned shift;
    uint32_t mask;
};

const KeyField F6x94_FIELDS[] = {
    {"NbPs0ResTmrMin", Editor::F6x94_NBPS0_RES_TMR_MIN_SHIFT, Editor::FIELD3_MASK},
    {"NbPs1ResTmrMin", Editor::F6x94_NBPS1_RES_TMR_MIN_SHIFT, Editor::FIELD3_MASK},
    {"NbPsC0Timer", Editor::F6x94_NBPS_C0_TIMER_SHIFT, Editor::FIELD3_MASK},
    {"NbPsNonC0Timer", Editor::F6x94_NBPS_NON_C0_TIMER_SHIFT, Editor::FIELD3_MASK},
    {"NbPs1NoTransOnDma", Editor::F6x94_NBPS1_NO_TRANS_ON_DMA_BIT, Editor::FIELD1_MASK},
    {"CpuPstateThrEn", Editor::F6x94_CPU_PSTATE_THR_EN_BIT, Editor::FIELD1_MASK},
    {"CpuPstateThr", Editor::F6x94_CPU_PSTATE_THR_SHIFT, Editor::FIELD3_MASK},
};

const KeyField F6x90_FIELDS[] = {
    {"NbPs1GnbSlowIgn", Editor::F6x90_NBPS1_GNB_SLOW_IGN_BIT, Editor::FIELD1_MASK},
    {"NbPsCtrlDis", Editor::F6x90_NBPS_CTRL_DIS_BIT, Editor::FIELD1_MASK},
};

// A loaded key that fits its field.
struct LoadedField
{
    const KeyField* field;
    uint32_t value;
};

// The keys in their order; a key without a value is left out, a value too wide for its field
// refuses the load.
template <size_t N>
std::vector<LoadedField> loadKeys(const KeyField (&fields)[N])
{
    std::vector<LoadedField> loaded;
    for (const KeyField& f : fields) {
        unsigned value = 0;
        if (nbkeys::takeNode(NODE0, f.key, value) && fits(f.key, value, f.mask))
            loaded.push_back({&f, value});
    }
    return loaded;
}

// The keys of a register read, or, when the read failed, the keys without a value.
template <size_t N>
void storeKeys(const KeyField (&fields)[N], bool read, uint32_t value)
{
    for (const KeyField& f : fields) {
        if (read)
            writeKey(f.key, field(value, f.shift, f.mask));
        else
            nbkeys::clearNode(NODE0, f.key);
    }
}

// Under NbPsLock the register keeps its NbPsCtrlDis, as a save would have to; `ctrlDisKept`
// tells the caller, who logs it once the lock is released.
uint32_t withLoadedF6x90(uint32_t value, const std::vector<LoadedField>& loaded, bool& ctrlDisKept)
{
    const bool locked = field(value, Editor::F6x90_NBPS_LOCK_BIT, Editor::FIELD1_MASK);
    for (const LoadedField& f : loaded) {
        const bool ctrlDis = f.field->shift == Editor::F6x90_NBPS_CTRL_DIS_BIT;
        if (ctrlDis && locked && f.value != field(value, f.field->shift, f.field->mask)) {
            ctrlDisKept = true;
            continue;
        }
        value = withField(value, f.field->shift, f.field->mask, f.value);
    }
    return value;
}

} // namespace

NBPStateEditorSorn::NBPStateEditorSorn(QWidget* parent, SystemAccessor* accessor,
                                       NBPStateTable::NBPStateTableList* tables)
    : QWidget(parent),
      m_ui(new Ui::NBPStateEditorSornClass),
      m_accessor(accessor),
      m_tables(tables),
      m_registers(accessor),
      m_syncOrder(0),
      m_executeAll(0),
      m_threshold(1),
      m_delay(DEFAULT_DELAY_MS),
      m_nbp0VidBox(nullptr),
      m_nbp1VidBox(nullptr),
      m_nbp0(nullptr),
      m_nbp1(nullptr),
      m_f6x94Read(false),
      m_f6x90Read(false),
      m_connected(false)
{
    if (NBPStateTable* table = nodeTable()) {
        for (NBPState* state : *table) {
            if (const NBPStateSornPirk* sornState = dynamic_cast<const NBPStateSornPirk*>(state))
                setStateCopy(*sornState);
        }
    }
    m_ui->setupUi(this);

    m_nbp0VidBox = new QComboBox(this);
    m_nbp1VidBox = new QComboBox(this);
    for (int vid = 0; vid < VID_COUNT; ++vid) {
        m_nbp0VidBox->addItem(hexText(unsigned(vid)));
        m_nbp1VidBox->addItem(hexText(unsigned(vid)));
    }
    connect(m_nbp0VidBox, SIGNAL(textActivated(const QString&)), this, SLOT(onVIDNBP0Change(const QString&)));
    connect(m_nbp1VidBox, SIGNAL(textActivated(const QString&)), this, SLOT(onVIDNBP1Change(const QString&)));
    m_ui->m_NBPStates->setCellWidget(0, VID_COLUMN, m_nbp0VidBox);
    m_ui->m_NBPStates->setCellWidget(1, VID_COLUMN, m_nbp1VidBox);
    // The table has a fixed width: its columns share it, so none is cut off.
    m_ui->m_NBPStates->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_ui->m_asyncDelaySpinBox->setValue(DEFAULT_DELAY_MS);
    // The keys exist before the first refresh reads ExecuteAll.
    storeToConfig();
    refresh();
    storeToConfig();
}

NBPStateEditorSorn::~NBPStateEditorSorn()
{
    delete m_nbp0;
    delete m_nbp1;
    delete m_ui;
}

// The first table of the list: node 0's, the only one these families have.
NBPStateTable* NBPStateEditorSorn::nodeTable() const
{
    if (!m_tables || m_tables->empty())
        return nullptr;
    return m_tables->front();
}

QComboBox* NBPStateEditorSorn::vidBox(const NBPStateSornPirk& state) const
{
    return rowOf(state) == 1 ? m_nbp1VidBox : m_nbp0VidBox;
}

void NBPStateEditorSorn::setStateCopy(const NBPStateSornPirk& state)
{
    NBPStateSornPirk*& copy = rowOf(state) == 1 ? m_nbp1 : m_nbp0;
    delete copy;
    copy = state.clone();
}

void NBPStateEditorSorn::setTableList(NBPStateTable::NBPStateTableList* tables)
{
    m_tables = tables;
}

// After a failed read the boxes show no value and Save leaves the register alone: a value
// never read is neither shown nor written.
void NBPStateEditorSorn::showControlBits()
{
    PCIRegister f6x90;
    if (!m_registers.read(f6x90.initF6x90())) {
        m_f6x90Read = false;
        showF6x90NoValue();
        setF6x90Enabled(false);
        return;
    }
    fieldbox::showBit(m_ui->m_NbPsForceReqChk, field(f6x90.value, F6x90_NBPS_FORCE_REQ_BIT, FIELD1_MASK));
    fieldbox::showBit(m_ui->m_NbPsCtrlDis, field(f6x90.value, F6x90_NBPS_CTRL_DIS_BIT, FIELD1_MASK));
}

// Every bit of D18F6x90 shown comes from one read, so that Save never writes a bit whose box
// shows no value beside others that show one.
void NBPStateEditorSorn::refresh()
{
    PCIRegister f6x94;
    PCIRegister f6x90;
    m_f6x94Read = m_registers.read(f6x94.initF6x94());
    m_f6x90Read = m_registers.read(f6x90.initF6x90());
    if (m_f6x94Read)
        showF6x94(f6x94.value);
    else
        showF6x94NoValue();
    if (m_f6x90Read)
        showF6x90(f6x90.value);
    else
        showF6x90NoValue();
    setF6x94Enabled(m_f6x94Read);
    setF6x90Enabled(m_f6x90Read);
    showStates();
    showSyncSettings();
    if (!m_connected) {
        connect(m_ui->m_NBSyncOrderCmb, SIGNAL(textActivated(const QString&)), this, SLOT(onSyncChange(const QString&)));
        connect(m_ui->m_CpuPstateThrEnCheck, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
        m_connected = true;
    }
    storeToConfig();
}

void NBPStateEditorSorn::showF6x94(uint32_t value)
{
    fillTimerCombo(m_ui->m_NbPs0ResTmrMinCmb, field(value, F6x94_NBPS0_RES_TMR_MIN_SHIFT, FIELD3_MASK),
                   residencyTimerNames);
    fillTimerCombo(m_ui->m_NbPs1ResTmrMinCmb, field(value, F6x94_NBPS1_RES_TMR_MIN_SHIFT, FIELD3_MASK),
                   residencyTimerNames);
    fillTimerCombo(m_ui->m_NbPsC0TimerCmb, field(value, F6x94_NBPS_C0_TIMER_SHIFT, FIELD3_MASK), c0TimerNames);
    fillTimerCombo(m_ui->m_NbPsNonC0TimerCmb, field(value, F6x94_NBPS_NON_C0_TIMER_SHIFT, FIELD3_MASK),
                   c0TimerNames);
    fillThresholdCombo(field(value, F6x94_CPU_PSTATE_THR_SHIFT, FIELD3_MASK));
    fieldbox::showBit(m_ui->m_CpuPstateThrEnCheck, field(value, F6x94_CPU_PSTATE_THR_EN_BIT, FIELD1_MASK));
    fieldbox::showBit(m_ui->m_NbPs1N0TransDmaChk, field(value, F6x94_NBPS1_NO_TRANS_ON_DMA_BIT, FIELD1_MASK));
}

void NBPStateEditorSorn::showF6x94NoValue()
{
    for (QComboBox* box : {m_ui->m_NbPs0ResTmrMinCmb, m_ui->m_NbPs1ResTmrMinCmb, m_ui->m_NbPsC0TimerCmb,
                           m_ui->m_NbPsNonC0TimerCmb, m_ui->m_CpuPstateThrCmb})
        fieldbox::showNoValue(box);
    fieldbox::showNoValue(m_ui->m_CpuPstateThrEnCheck);
    fieldbox::showNoValue(m_ui->m_NbPs1N0TransDmaChk);
}

void NBPStateEditorSorn::showF6x90(uint32_t value)
{
    const bool locked = field(value, F6x90_NBPS_LOCK_BIT, FIELD1_MASK);
    m_ui->m_NBLock->setText(locked ? nbLockEnabledText : nbLockDisabledText);
    setCtrlDisLocked(locked);
    fieldbox::showBit(m_ui->m_NbPs1GnbSlowIgnChk, field(value, F6x90_NBPS1_GNB_SLOW_IGN_BIT, FIELD1_MASK));
    fieldbox::showBit(m_ui->m_NbPsForceReqChk, field(value, F6x90_NBPS_FORCE_REQ_BIT, FIELD1_MASK));
    fieldbox::showBit(m_ui->m_NbPsCtrlDis, field(value, F6x90_NBPS_CTRL_DIS_BIT, FIELD1_MASK));
}

void NBPStateEditorSorn::showF6x90NoValue()
{
    for (QCheckBox* box : {m_ui->m_NbPs1GnbSlowIgnChk, m_ui->m_NbPsForceReqChk, m_ui->m_NbPsCtrlDis})
        fieldbox::showNoValue(box);
}

// The widgets of a register the last refresh could not read stay disabled, so that no value
// never read is offered for saving.
void NBPStateEditorSorn::setF6x94Enabled(bool enabled)
{
    m_ui->m_NbPs0ResTmrMinCmb->setEnabled(enabled);
    m_ui->m_NbPs1ResTmrMinCmb->setEnabled(enabled);
    m_ui->m_NbPsC0TimerCmb->setEnabled(enabled);
    m_ui->m_NbPsNonC0TimerCmb->setEnabled(enabled);
    m_ui->m_CpuPstateThrEnCheck->setEnabled(enabled);
    m_ui->m_NbPs1N0TransDmaChk->setEnabled(enabled);
    m_ui->m_CpuPstateThrCmb->setEnabled(enabled && m_ui->m_CpuPstateThrEnCheck->isChecked());
}

void NBPStateEditorSorn::setF6x90Enabled(bool enabled)
{
    m_ui->m_NbPs1GnbSlowIgnChk->setEnabled(enabled);
    m_ui->m_NbPsForceReqChk->setEnabled(enabled);
    if (!enabled)
        m_ui->m_NbPsCtrlDis->setEnabled(false);
}

void NBPStateEditorSorn::fillTimerCombo(QComboBox* box, unsigned value, const QMap<unsigned int, QString>& names)
{
    box->clear();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        box->addItem(it.value());
    box->setCurrentIndex(int(value));
}

void NBPStateEditorSorn::fillThresholdCombo(unsigned value)
{
    m_ui->m_CpuPstateThrCmb->clear();
    for (unsigned threshold = 0; threshold <= FIELD3_MASK; ++threshold)
        m_ui->m_CpuPstateThrCmb->addItem(QString::number(threshold));
    m_ui->m_CpuPstateThrCmb->setCurrentIndex(int(value));
}

void NBPStateEditorSorn::setCtrlDisLocked(bool locked)
{
    m_ui->m_NbPsCtrlDis->setEnabled(!locked);
}

void NBPStateEditorSorn::showStates()
{
    NBPStateTable* table = nodeTable();
    if (!table)
        return;
    for (NBPState* pstate : *table) {
        const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(pstate);
        if (!state)
            continue;
        setStateCopy(*state);
        const int row = rowOf(*state);
        vidBox(*state)->setCurrentIndex(state->vid());
        m_ui->m_NBPStates->item(row, DID_COLUMN)->setText(hexText(state->divisorId()));
        m_ui->m_NBPStates->item(row, VOLTAGE_COLUMN)
            ->setText(QString::fromStdString(doubleToString(state->voltage()) + " V"));
        m_ui->m_NBPStates->item(row, FREQUENCY_COLUMN)
            ->setText(QString::fromStdString(intToString(int(state->frequency())) + " Mhz"));
    }
}

// The delay box follows the sync order as well, so that a load never leaves it usable while
// the page shows "Sync With Core PStates". Every box shows the saved value, so that an edit
// dropped by Cancel shows nowhere.
void NBPStateEditorSorn::showSyncSettings()
{
    m_ui->m_attachToExecChk->setChecked(readKey(ConfigKeys::EXECUTE_ALL) != 0);
    m_ui->m_asyncDelaySpinBox->setValue(m_delay);
    m_ui->m_NBCPUSyncCmb->setCurrentIndex(m_threshold);
    if (m_syncOrder == 1) {
        m_ui->m_NBCPUSyncCmb->setEnabled(true);
        m_ui->m_attachToExecChk->setEnabled(false);
    } else {
        m_ui->m_NBCPUSyncCmb->setEnabled(false);
        m_ui->m_attachToExecChk->setEnabled(true);
    }
    m_ui->m_asyncDelaySpinBox->setEnabled(m_syncOrder != 1);
    m_ui->m_NBSyncOrderCmb->setCurrentIndex(m_syncOrder);
}

void NBPStateEditorSorn::takeSyncSettings()
{
    m_delay = m_ui->m_asyncDelaySpinBox->value();
    if (m_ui->m_NBSyncOrderCmb->currentIndex() != 0) {
        m_syncOrder = 1;
        m_threshold = uint8_t(m_ui->m_NBCPUSyncCmb->currentIndex());
    } else {
        m_syncOrder = 0;
        m_executeAll = m_ui->m_attachToExecChk->isChecked() ? 1 : 0;
    }
}

void NBPStateEditorSorn::applyVids()
{
    NBPStateTable* table = nodeTable();
    if (!table)
        return;
    for (NBPState* pstate : *table) {
        if (NBPStateSornPirk* state = dynamic_cast<NBPStateSornPirk*>(pstate))
            state->setVid(uint8_t(vidBox(*state)->currentIndex()));
    }
    if (!table->apply())
        logWarn << L"Writing the NB VIDs of node 0 failed" << std::flush;
}

bool NBPStateEditorSorn::vidsChanged() const
{
    NBPStateTable* table = nodeTable();
    if (!table)
        return false;
    for (NBPState* pstate : *table) {
        const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(pstate);
        if (state && state->vid() != vidBox(*state)->currentIndex())
            return true;
    }
    return false;
}

bool NBPStateEditorSorn::nbp1VidChanged() const
{
    NBPStateTable* table = nodeTable();
    if (!table)
        return false;
    for (NBPState* pstate : *table) {
        const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(pstate);
        if (state && state->index() == 1 && state->vid() != m_nbp1VidBox->currentIndex())
            return true;
    }
    return false;
}

// Without D18F6x90 neither NbPsLock nor NbPsCtrlDis is known, so no VID may change. A
// NbPsCtrlDis box showing no value leaves the bit as it is.
void NBPStateEditorSorn::validate()
{
    PCIRegister f6x90;
    if (!m_registers.read(f6x90.initF6x90())) {
        if (vidsChanged())
            throw NBSettingsErr("D18F6x90 could not be read. NB Vid cannot be changed.", F6X90_UNREAD);
        return;
    }
    const bool locked = field(f6x90.value, F6x90_NBPS_LOCK_BIT, FIELD1_MASK);
    const bool ctrlDisSet = field(f6x90.value, F6x90_NBPS_CTRL_DIS_BIT, FIELD1_MASK);
    const bool ctrlDisTicked =
        fieldbox::showsValue(m_ui->m_NbPsCtrlDis) ? m_ui->m_NbPsCtrlDis->isChecked() : ctrlDisSet;
    if (locked && ctrlDisTicked != ctrlDisSet)
        throw NBSettingsErr("", CTRL_DIS_LOCKED);
    if (locked && nbp1VidChanged())
        throw NBSettingsErr("", NBP1_VID_LOCKED);
    if (vidsChanged() && !ctrlDisTicked)
        throw NBSettingsErr("", VID_WITHOUT_CTRL_DIS_TICKED);
    if (vidsChanged() && !ctrlDisSet)
        throw NBSettingsErr("", VID_WITHOUT_CTRL_DIS_IN_HARDWARE);
}

// A register the last refresh could not read, or that cannot be read now, is not written.
void NBPStateEditorSorn::save()
{
    applyVids();
    // Read after the VID writes, so that the NBP1 VID just written stays.
    if (m_f6x94Read) {
        // In the order of F6x94_FIELDS.
        const uint32_t shown[] = {
            uint32_t(m_ui->m_NbPs0ResTmrMinCmb->currentIndex()), uint32_t(m_ui->m_NbPs1ResTmrMinCmb->currentIndex()),
            uint32_t(m_ui->m_NbPsC0TimerCmb->currentIndex()), uint32_t(m_ui->m_NbPsNonC0TimerCmb->currentIndex()),
            m_ui->m_NbPs1N0TransDmaChk->isChecked(), m_ui->m_CpuPstateThrEnCheck->isChecked(),
            uint32_t(m_ui->m_CpuPstateThrCmb->currentIndex())};
        static_assert(std::size(shown) == std::size(F6x94_FIELDS), "one value per field");
        PCIRegister f6x94;
        m_registers.update(f6x94.initF6x94(), [&shown](uint32_t value) {
            for (size_t i = 0; i < std::size(shown); ++i)
                value = withField(value, F6x94_FIELDS[i].shift, F6x94_FIELDS[i].mask, shown[i]);
            return value;
        });
    }
    if (m_f6x90Read) {
        const bool slowIgn = m_ui->m_NbPs1GnbSlowIgnChk->isChecked();
        const bool ctrlDis = m_ui->m_NbPsCtrlDis->isChecked();
        const bool forceReq = m_ui->m_NbPsForceReqChk->isChecked();
        PCIRegister f6x90;
        m_registers.update(f6x90.initF6x90(), [=](uint32_t value) {
            value = withField(value, F6x90_NBPS1_GNB_SLOW_IGN_BIT, FIELD1_MASK, slowIgn);
            value = withField(value, F6x90_NBPS_CTRL_DIS_BIT, FIELD1_MASK, ctrlDis);
            return withField(value, F6x90_NBPS_FORCE_REQ_BIT, FIELD1_MASK, forceReq);
        });
    }
    takeSyncSettings();
    refresh();
    storeToConfig();
}

// The keys of a register that cannot be read, and the VID key of a state whose register was
// not read, hold no value.
void NBPStateEditorSorn::storeToConfig()
{
    PCIRegister f6x94;
    PCIRegister f6x90;
    const bool f6x94Read = m_registers.read(f6x94.initF6x94());
    const bool f6x90Read = m_registers.read(f6x90.initF6x90());
    storeKeys(F6x94_FIELDS, f6x94Read, f6x94.value);
    storeKeys(F6x90_FIELDS, f6x90Read, f6x90.value);
    if (m_syncOrder != 0) {
        writeKey(ConfigKeys::SYNC_ORDER, 1);
    } else {
        writeKey(ConfigKeys::SYNC_ORDER, 0);
        writeKey(ConfigKeys::EXECUTE_ALL, m_executeAll == 1 ? 1 : 0);
    }
    writeKey(ConfigKeys::CORE_PSTATE_SYNC, m_threshold);
    writeKey(ConfigKeys::NB_DELAY, unsigned(m_delay));
    if (NBPStateTable* table = nodeTable()) {
        for (NBPState* pstate : *table) {
            const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(pstate);
            if (!state)
                continue;
            const char* key = state->index() == 1 ? ConfigKeys::NB_VID1 : ConfigKeys::NB_VID0;
            if (state->wasRead())
                writeKey(key, state->vid());
            else
                nbkeys::clearNode(NODE0, key);
        }
    }
}

// The stored NB VIDs, as loadVids takes them: whether each has a value.
static void storedVids(unsigned (&vids)[2], bool (&stored)[2])
{
    const char* const keys[2] = {ConfigKeys::NB_VID0, ConfigKeys::NB_VID1};
    for (int row = 0; row < 2; ++row)
        stored[row] = nbkeys::takeNode(NODE0, keys[row], vids[row]) && fits(keys[row], vids[row], Editor::VID_MASK);
}

void NBPStateEditorSorn::checkStoredConfig() const
{
    loadKeys(F6x94_FIELDS);
    loadKeys(F6x90_FIELDS);
    unsigned vids[2] = {0, 0};
    bool stored[2] = {false, false};
    storedVids(vids, stored);
}

void NBPStateEditorSorn::loadFromConfig()
{
    // Every register key is read before anything is written.
    const std::vector<LoadedField> f6x94Fields = loadKeys(F6x94_FIELDS);
    const std::vector<LoadedField> f6x90Fields = loadKeys(F6x90_FIELDS);
    PCIRegister f6x94;
    m_registers.update(f6x94.initF6x94(), [&f6x94Fields](uint32_t value) {
        for (const LoadedField& f : f6x94Fields)
            value = withField(value, f.field->shift, f.field->mask, f.value);
        return value;
    });
    bool ctrlDisKept = false;
    PCIRegister f6x90;
    m_registers.update(f6x90.initF6x90(), [&f6x90Fields, &ctrlDisKept](uint32_t value) {
        return withLoadedF6x90(value, f6x90Fields, ctrlDisKept);
    });
    if (ctrlDisKept)
        logWarn << L"NbPsLock is set: NbPsCtrlDis keeps its value" << std::flush;

    // The threshold is the file's under either mode: a file saved under "No Sync" keeps the
    // one chosen before, which the disabled box shows and the next save stores again. The
    // check of every load has refused a threshold the box does not list (nbkeys::checkCoreThreshold).
    m_threshold = uint8_t(readKey(ConfigKeys::CORE_PSTATE_SYNC));
    if (readKey(ConfigKeys::SYNC_ORDER) != 0) {
        m_syncOrder = 1;
    } else {
        m_syncOrder = 0;
        m_executeAll = readKey(ConfigKeys::EXECUTE_ALL) != 0 ? 1 : 0;
    }
    m_ui->m_asyncDelaySpinBox->setValue(
        int(std::min<unsigned>(readKey(ConfigKeys::NB_DELAY), unsigned(m_ui->m_asyncDelaySpinBox->maximum()))));
    m_delay = m_ui->m_asyncDelaySpinBox->value();

    PCIRegister after;
    const bool afterRead = m_registers.read(after.initF6x90());
    const bool ctrlDisSet = afterRead && field(after.value, F6x90_NBPS_CTRL_DIS_BIT, FIELD1_MASK);
    const bool locked = afterRead && field(after.value, F6x90_NBPS_LOCK_BIT, FIELD1_MASK);
    loadVids(ctrlDisSet, locked);
}

// A VID differing from the table's is written only while NbPsCtrlDis is set, and the NBP1
// VID not at all under NbPsLock: a file may not do what the page forbids. A key without a
// value leaves its VID as it is.
void NBPStateEditorSorn::loadVids(bool ctrlDisSet, bool locked)
{
    unsigned vids[2] = {0, 0};
    bool stored[2] = {false, false};
    storedVids(vids, stored);
    NBPStateTable* table = nodeTable();
    if (!table)
        return;
    for (NBPState* pstate : *table) {
        NBPStateSornPirk* state = dynamic_cast<NBPStateSornPirk*>(pstate);
        if (!state)
            continue;
        const int row = rowOf(*state);
        const char* key = row == 1 ? ConfigKeys::NB_VID1 : ConfigKeys::NB_VID0;
        const unsigned vid = vids[row];
        if (!stored[row] || vid == state->vid())
            continue;
        if (!ctrlDisSet || (locked && row == 1)) {
            logWarn << nbkeys::nodePath(NODE0, key).c_str() << L" = " << vid
                    << (locked && row == 1 ? L" not written: NbPsLock is set" : L" not written: NbPsCtrlDis is clear")
                    << std::flush;
            continue;
        }
        state->setVid(uint8_t(vid));
    }
    if (!table->apply())
        logWarn << L"Writing the NB VIDs of node 0 failed" << std::flush;
}

void NBPStateEditorSorn::onVIDNBP0Change(const QString& text)
{
    if (!m_nbp0)
        return;
    m_nbp0->setVid(uint8_t(text.toUInt(nullptr, 0)));
    m_ui->m_NBPStates->item(0, VOLTAGE_COLUMN)->setText(QString::asprintf("%.03f V", m_nbp0->voltage()));
}

void NBPStateEditorSorn::onVIDNBP1Change(const QString& text)
{
    if (!m_nbp1)
        return;
    m_nbp1->setVid(uint8_t(text.toUInt(nullptr, 0)));
    m_ui->m_NBPStates->item(1, VOLTAGE_COLUMN)->setText(QString::asprintf("%.03f V", m_nbp1->voltage()));
}

void NBPStateEditorSorn::onSyncChange(const QString&)
{
    const bool noSync = m_ui->m_NBSyncOrderCmb->currentIndex() == 0;
    m_ui->m_NBCPUSyncCmb->setEnabled(!noSync);
    m_ui->m_asyncDelaySpinBox->setEnabled(noSync);
    m_ui->m_attachToExecChk->setEnabled(noSync);
}

void NBPStateEditorSorn::onEnableChange(bool enabled)
{
    m_ui->m_CpuPstateThrCmb->setEnabled(enabled);
}

void NBPStateEditorSorn::on_m_NBPStates_clicked(QModelIndex)
{
}

void NBPStateEditorSorn::on_m_NbPsC0TimerCmb_textChanged(QString)
{
}
