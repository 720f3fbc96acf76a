#include "highlevel/ui/editors/PStateEditRowSorn.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTableSorn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowSorn::PStateEditRowSorn(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateSorn* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    CorePStateTableSorn* sornTable = dynamic_cast<CorePStateTableSorn*>(table);
    if (!sornTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate) {
        m_pstate = dynamic_cast<CorePStateSorn*>(pstate->clone());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
    } else {
        m_pstate = new CorePStateSorn(*accessor, tableCPU(table));
        m_pstate->setVid(sornTable->maxVid());
        m_pstate->setNbVid(sornTable->maxVid());
        m_pstate->setHardwareIndex(index & 0xFF);
        m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStateCount(accessor)));
    }

    tableWidget->insertRow(index);
    m_name = rowName(*m_pstate);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned vidMin = sornTable->maxVid();
    unsigned vidMax = sornTable->minVid() ? sornTable->minVid() : VID_MAX;
    if (allowUnfusedValues) {
        vidMin = 0;
        vidMax = VID_MAX;
    }

    enableBox = new QCheckBox(tableWidget);
    enableBox->setChecked(m_pstate->isEnabled());
    connect(enableBox, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    tableWidget->setCellWidget(index, Enable, enableBox);
    fidBox = addCombo(index, FID, 0, FID_MAX, m_pstate->fid(), {}, SLOT(onFIDChange(QString)));
    didBox = addCombo(index, DID, 0, DID_MAX, m_pstate->did(), didCodesLeftOut(), SLOT(onDIDChange(QString)));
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

PStateEditRowSorn::~PStateEditRowSorn()
{
    delete m_pstate;
}

const std::set<unsigned>& PStateEditRowSorn::didCodesLeftOut()
{
    static const std::set<unsigned> codes = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0F};
    return codes;
}

QComboBox* PStateEditRowSorn::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const std::set<unsigned>& leaveOut, const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current), leaveOut);
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowSorn::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                                  const std::set<unsigned>& leaveOut)
{
    PStateRowRules::fillCombo(combo, min, max, current, leaveOut);
}

void PStateEditRowSorn::setIndex(int index)
{
    m_pstate->setHardwareIndex(index & 0xFF);
    m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStateCount(m_accessor)));
    rename();
}

void PStateEditRowSorn::rename()
{
    m_name = rowName(*m_pstate);
    headerItem->setText(m_name);
}

void PStateEditRowSorn::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowSorn::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowSorn::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowSorn::onDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setDid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowSorn::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowSorn::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowSorn::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}
