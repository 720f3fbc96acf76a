#include "highlevel/ui/editors/PStateEditRowMure.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateMure.h"
#include "pstates/CorePStateTableMure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowMure::PStateEditRowMure(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateMure* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    CorePStateTableMure* mureTable = dynamic_cast<CorePStateTableMure*>(table);
    if (!mureTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    m_tableBoostStates = mureTable->boostStateCount();
    if (pstate) {
        m_pstate = dynamic_cast<CorePStateMure*>(pstate->clone());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
    } else {
        m_pstate = new CorePStateMure(*accessor, tableCPU(table));
        m_pstate->setVid(mureTable->maxVid());
        m_pstate->setHardwareIndex(index & 0xFF);
        m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates()));
    }

    tableWidget->insertRow(index);
    m_name = rowName(*m_pstate);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned vidMin = mureTable->maxVid();
    unsigned vidMax = mureTable->minVid() ? mureTable->minVid() : VID_MAX;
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

PStateEditRowMure::~PStateEditRowMure()
{
    delete m_pstate;
}

const std::set<unsigned>& PStateEditRowMure::fidCodesLeftOut()
{
    static const std::set<unsigned> codes = [] {
        std::set<unsigned> made;
        for (unsigned code = 0x30; code <= FID_MAX; ++code)
            made.insert(code);
        return made;
    }();
    return codes;
}

const std::set<unsigned>& PStateEditRowMure::didCodesLeftOut()
{
    static const std::set<unsigned> codes = {0x05, 0x06, 0x07};
    return codes;
}

int PStateEditRowMure::boostStates() const
{
    return m_tableBoostStates;
}

QComboBox* PStateEditRowMure::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const std::set<unsigned>& leaveOut, const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current), leaveOut);
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowMure::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                                  const std::set<unsigned>& leaveOut)
{
    PStateRowRules::fillCombo(combo, min, max, current, leaveOut);
}

void PStateEditRowMure::setIndex(int index)
{
    m_pstate->setHardwareIndex(index & 0xFF);
    m_pstate->setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates()));
    rename();
}

void PStateEditRowMure::rename()
{
    m_name = rowName(*m_pstate);
    headerItem->setText(m_name);
}

void PStateEditRowMure::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowMure::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowMure::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowMure::onDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setDid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowMure::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowMure::onNBPStateChange(bool set)
{
    guarded([&] { m_pstate->setNbPState(set ? 1 : 0); });
}

void PStateEditRowMure::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowMure::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}
