#include "highlevel/ui/editors/PStateEditRowPirk.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateTablePirk.h"
#include "lowlevel/SystemAccessor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowPirk::PStateEditRowPirk(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStatePirk* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    CorePStateTablePirk* pirkTable = dynamic_cast<CorePStateTablePirk*>(table);
    if (!pirkTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate) {
        m_pstate = dynamic_cast<CorePStatePirk*>(pstate->clone());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
    } else {
        m_pstate = new CorePStatePirk(*accessor, tableCPU(table));
        m_pstate->setVid(pirkTable->maxVid());
        m_pstate->setNbVid(pirkTable->maxVid());
        m_pstate->setHardwareIndex(index & 0xFF);
        m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates(accessor)));
    }

    tableWidget->insertRow(index);
    m_name = rowName(*m_pstate);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned vidMin = pirkTable->maxVid();
    unsigned vidMax = pirkTable->minVid() ? pirkTable->minVid() : VID_MAX;
    unsigned didMsdMax = DIDMSD_FUSED_MAX;
    unsigned didLsdMax = DIDLSD_FUSED_MAX;
    if (allowUnfusedValues) {
        vidMin = 0;
        vidMax = VID_MAX;
        didMsdMax = DIDMSD_MAX;
        didLsdMax = DIDLSD_MAX;
    }

    enableBox = new QCheckBox(tableWidget);
    enableBox->setChecked(m_pstate->isEnabled());
    connect(enableBox, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    tableWidget->setCellWidget(index, Enable, enableBox);
    didMsdBox = addCombo(index, DIDMSD, 0, didMsdMax, m_pstate->didMsd(), {}, SLOT(onDIDMSDChange(QString)));
    didLsdBox = addCombo(index, DIDLSD, 0, didLsdMax, m_pstate->didLsd(), {}, SLOT(onDIDLSDChange(QString)));
    vidBox = addCombo(index, VID, vidMin, vidMax, m_pstate->vid(), {}, SLOT(onVIDChange(QString)));

    iddDivItem = readOnlyItem(codeText(m_pstate->iddDiv()));
    iddValueItem = readOnlyItem(codeText(m_pstate->iddValue()));
    frequencyItem = readOnlyItem(frequencyText(m_pstate->frequency()));
    voltageItem = readOnlyItem(voltageText(m_pstate->voltage()));
    currentItem = readOnlyItem(PStateRowRules::currentText(m_pstate->currentAmps()));
    tableWidget->setItem(index, IddDiv, iddDivItem);
    tableWidget->setItem(index, IddValue, iddValueItem);
    tableWidget->setItem(index, Frequency, frequencyItem);
    tableWidget->setItem(index, Voltage, voltageItem);
    tableWidget->setItem(index, Current, currentItem);
}

PStateEditRowPirk::~PStateEditRowPirk()
{
    delete m_pstate;
}

int PStateEditRowPirk::boostStates(SystemAccessor* accessor)
{
    return CorePStatePirk::boostSupportedOn(*accessor) ? boostStateCount(accessor) : 0;
}

QComboBox* PStateEditRowPirk::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const std::set<unsigned>& leaveOut, const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current), leaveOut);
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowPirk::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                                  const std::set<unsigned>& leaveOut)
{
    PStateRowRules::fillCombo(combo, min, max, current, leaveOut);
}

void PStateEditRowPirk::setIndex(int index)
{
    m_pstate->setHardwareIndex(index & 0xFF);
    m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates(m_accessor)));
    rename();
}

void PStateEditRowPirk::rename()
{
    m_name = rowName(*m_pstate);
    headerItem->setText(m_name);
}

void PStateEditRowPirk::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowPirk::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowPirk::onDIDMSDChange(QString text)
{
    guarded([&] {
        m_pstate->setDidMsd(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowPirk::onDIDLSDChange(QString text)
{
    guarded([&] {
        m_pstate->setDidLsd(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowPirk::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowPirk::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowPirk::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}
