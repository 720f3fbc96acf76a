#include "highlevel/ui/editors/PStateEditRowCadi.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateTableCadi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowCadi::PStateEditRowCadi(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateCadi* pstate, bool allowUnfusedValues)
    : PStateEditRowCadi(accessor, tableWidget)
{
    CorePStateTableCadi* cadiTable = dynamic_cast<CorePStateTableCadi*>(table);
    if (!cadiTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate)
        build(index, *cadiTable, copyOf<CorePStateCadi>(*pstate), false, allowUnfusedValues);
    else
        build(index, *cadiTable, new CorePStateCadi(*accessor, tableCPU(table)), true, allowUnfusedValues);
}

PStateEditRowCadi::PStateEditRowCadi(SystemAccessor* accessor, QTableWidget* tableWidget)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
}

void PStateEditRowCadi::build(int index, const CorePStateTableCadi& table, CorePStateCadi* own, bool made,
                              bool allowUnfusedValues)
{
    m_pstate = own;
    if (made) {
        m_pstate->setVid(table.maxVid());
        m_pstate->setHardwareIndex(index & 0xFF);
        m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates()));
    }
    QTableWidget* tableWidget = m_tableWidget;
    tableWidget->insertRow(index);
    m_name = rowName(*m_pstate);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned vidMin = table.maxVid();
    unsigned vidMax = table.minVid() ? table.minVid() : VID_MAX;
    if (allowUnfusedValues) {
        vidMin = 0;
        vidMax = VID_MAX;
    }

    enableBox = new QCheckBox(tableWidget);
    enableBox->setChecked(m_pstate->isEnabled());
    connect(enableBox, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    tableWidget->setCellWidget(index, Enable, enableBox);
    fidBox = addCombo(index, CpuFid, 0, FID_MAX, m_pstate->fid(), fidCodesLeftOut(), SLOT(onFIDChange(QString)));
    didBox = addCombo(index, CpuDid, 0, DID_MAX, m_pstate->did(), didCodesLeftOut(), SLOT(onDIDChange(QString)));
    vidBox = addCombo(index, CpuVid, vidMin, vidMax, m_pstate->vid(), {}, SLOT(onVIDChange(QString)));
    nbPStateBox = new QCheckBox(tableWidget);
    nbPStateBox->setChecked(m_pstate->nbPState() != 0);
    connect(nbPStateBox, SIGNAL(toggled(bool)), this, SLOT(onNBPStateChange(bool)));
    tableWidget->setCellWidget(index, NbPState, nbPStateBox);

    frequencyItem = readOnlyItem(frequencyText(m_pstate->frequency()));
    voltageItem = readOnlyItem(voltageText(m_pstate->voltage()));
    currentItem = readOnlyItem(PStateRowRules::currentText(m_pstate->currentAmps()));
    tableWidget->setItem(index, Frequency, frequencyItem);
    tableWidget->setItem(index, Voltage, voltageItem);
    tableWidget->setItem(index, Current, currentItem);
}

PStateEditRowCadi::~PStateEditRowCadi()
{
    delete m_pstate;
}

const std::set<unsigned>& PStateEditRowCadi::fidCodesLeftOut()
{
    static const std::set<unsigned> codes = [] {
        std::set<unsigned> made;
        for (unsigned code = 0x30; code <= FID_MAX; ++code)
            made.insert(code);
        return made;
    }();
    return codes;
}

const std::set<unsigned>& PStateEditRowCadi::didCodesLeftOut()
{
    static const std::set<unsigned> codes = {0x05, 0x06, 0x07};
    return codes;
}

int PStateEditRowCadi::boostStates() const
{
    return boostStateCount(m_accessor);
}

QComboBox* PStateEditRowCadi::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const std::set<unsigned>& leaveOut, const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current), leaveOut);
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowCadi::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                                  const std::set<unsigned>& leaveOut)
{
    PStateRowRules::fillCombo(combo, min, max, current, leaveOut);
}

void PStateEditRowCadi::setIndex(int index)
{
    m_pstate->setHardwareIndex(index & 0xFF);
    m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates()));
    rename();
}

void PStateEditRowCadi::rename()
{
    m_name = rowName(*m_pstate);
    headerItem->setText(m_name);
}

void PStateEditRowCadi::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowCadi::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowCadi::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowCadi::onDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setDid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowCadi::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowCadi::onNBPStateChange(bool set)
{
    guarded([&] { m_pstate->setNbPState(set ? 1 : 0); });
}

void PStateEditRowCadi::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowCadi::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}
