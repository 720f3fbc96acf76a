#include "highlevel/ui/editors/PStateEditRowBrix.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableBrix.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowBrix::PStateEditRowBrix(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     const CorePStateTable* table, const CorePState* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    const CorePStateTableBrix* brixTable = dynamic_cast<const CorePStateTableBrix*>(table);
    if (!brixTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate) {
        std::unique_ptr<CorePState> copy(pstate->clone());
        m_pstate = dynamic_cast<CorePStateBrix*>(copy.get());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
        copy.release();
    } else {
        // FID 0 (800 MHz) at the highest allowed voltage, default transition timings.
        m_pstate = new CorePStateBrix(*accessor, tableCPU(table));
        m_pstate->setVid(brixTable->maxVid());
    }

    tableWidget->insertRow(index);
    m_name = indexedRowName(index);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    const bool sixBit = m_pstate->revision() >= SIX_BIT_REVISION;
    const unsigned fidStep = sixBit ? 1 : FID_STEP_OLD_REVISION;
    unsigned fidMax = allowUnfusedValues ? FID_UNFUSED_MAX : brixTable->maxFid();
    unsigned vidMin = allowUnfusedValues ? 0 : brixTable->maxVid();
    unsigned vidMax = allowUnfusedValues ? (sixBit ? VID_MAX_6BIT : VID_MAX_5BIT) : brixTable->minVid();

    fidBox = addCombo(index, FID, 0, fidMax, fidStep, m_pstate->fid(), SLOT(onFIDChange(QString)));
    vidBox = addCombo(index, VID, vidMin, vidMax, 1, m_pstate->vid(), SLOT(onVIDChange(QString)));
    frequencyItem = readOnlyItem(frequencyText(m_pstate->frequency()));
    voltageItem = readOnlyItem(voltageText(m_pstate->voltage()));
    tableWidget->setItem(index, Frequency, frequencyItem);
    tableWidget->setItem(index, Voltage, voltageItem);
}

PStateEditRowBrix::~PStateEditRowBrix()
{
    delete m_pstate;
}

QComboBox* PStateEditRowBrix::addCombo(int row, int column, unsigned low, unsigned high, unsigned step,
                                       unsigned current, const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(low), static_cast<uint8_t>(high), static_cast<uint8_t>(step),
              static_cast<uint8_t>(current));
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowBrix::fillCombo(QComboBox* combo, uint8_t low, uint8_t high, uint8_t step, uint8_t current)
{
    fillCodeCombo(combo, low, high, current, step);
}

void PStateEditRowBrix::setIndex(int index)
{
    m_name = indexedRowName(index);
    headerItem->setText(m_name);
}

void PStateEditRowBrix::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowBrix::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        frequencyItem->setText(frequencyText(m_pstate->frequency()));
    });
}

void PStateEditRowBrix::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        voltageItem->setText(voltageText(m_pstate->voltage()));
    });
}
