#include "highlevel/ui/editors/PStateEditRowTaly.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowTaly::PStateEditRowTaly(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     const CorePStateTable* table, const CorePState* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    const CorePStateTableTaly* talyTable = dynamic_cast<const CorePStateTableTaly*>(table);
    if (!talyTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate) {
        std::unique_ptr<CorePState> copy(pstate->clone());
        m_pstate = dynamic_cast<CorePStateTaly*>(copy.get());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
        copy.release();
    } else {
        // Disabled, FID and DID 0 (800 MHz), at the highest allowed voltage.
        m_pstate = new CorePStateTaly(*accessor, tableCPU(table));
        m_pstate->setVid(talyTable->maxVid());
        m_pstate->setHardwareIndex(index);
    }

    tableWidget->insertRow(index);
    m_name = indexedRowName(m_pstate->hardwareIndex());
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned didMax = allowUnfusedValues ? DID_MAX : DID_FUSED_MAX;
    unsigned vidMin = allowUnfusedValues ? 0 : talyTable->maxVid();
    unsigned vidMax = allowUnfusedValues || talyTable->minVid() == 0 ? VID_MAX : talyTable->minVid();

    enableBox = new QCheckBox(tableWidget);
    enableBox->setChecked(m_pstate->isEnabled());
    connect(enableBox, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    tableWidget->setCellWidget(index, Enable, enableBox);
    fidBox = addCombo(index, FID, 0, FID_MAX, m_pstate->fid(), SLOT(onFIDChange(QString)));
    didBox = addCombo(index, DID, 0, didMax, m_pstate->did(), SLOT(onDIDChange(QString)));
    vidBox = addCombo(index, VID, vidMin, vidMax, m_pstate->vid(), SLOT(onVIDChange(QString)));

    frequencyItem = readOnlyItem(frequencyText(m_pstate->frequency()));
    voltageItem = readOnlyItem(voltageText(m_pstate->voltage()));
    tableWidget->setItem(index, Frequency, frequencyItem);
    tableWidget->setItem(index, Voltage, voltageItem);
}

PStateEditRowTaly::~PStateEditRowTaly()
{
    delete m_pstate;
}

QComboBox* PStateEditRowTaly::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current));
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowTaly::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current)
{
    fillCodeCombo(combo, min, max, current);
}

void PStateEditRowTaly::setIndex(int index)
{
    m_pstate->setHardwareIndex(index);
    m_name = indexedRowName(index);
    headerItem->setText(m_name);
}

void PStateEditRowTaly::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowTaly::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowTaly::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowTaly::onDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setDid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowTaly::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowTaly::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowTaly::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}
