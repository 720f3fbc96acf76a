#include "highlevel/ui/editors/PStateEditRowVesk.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <stdexcept>

using namespace PStatePageSupport;

PStateEditRowVesk::PStateEditRowVesk(int index, SystemAccessor* accessor, QTableWidget* tableWidget,
                                     CorePStateTable* table, CorePStateVesk* pstate, bool allowUnfusedValues)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget)
{
    CorePStateTableVesk* veskTable = dynamic_cast<CorePStateTableVesk*>(table);
    if (!veskTable)
        throw std::runtime_error("Incorrect PStateTable Type");
    if (pstate) {
        m_pstate = dynamic_cast<CorePStateVesk*>(pstate->clone());
        if (!m_pstate)
            throw std::runtime_error("Incorrect PState Type");
    } else {
        m_pstate = new CorePStateVesk(*accessor, tableCPU(table));
        m_pstate->setVid(veskTable->maxVid());
        m_pstate->setNbVid(veskTable->maxVid());
        m_pstate->setHardwareIndex(index);
        m_pstate->setSoftwareIndex(index - boostStateCount(accessor));
    }

    tableWidget->insertRow(index);
    m_name = rowName(*m_pstate);
    headerItem = new QTableWidgetItem(m_name);
    tableWidget->setVerticalHeaderItem(index, headerItem);

    unsigned vidMin = veskTable->maxVid();
    unsigned vidMax = veskTable->minVid() ? veskTable->minVid() : VID_MAX;
    unsigned fidMax = FID_FUSED_MAX;
    unsigned didMax = DID_FUSED_MAX;
    if (allowUnfusedValues) {
        vidMin = 0;
        vidMax = VID_MAX;
        fidMax = FID_MAX;
        didMax = DID_MAX;
    }

    enableBox = new QCheckBox(tableWidget);
    enableBox->setChecked(m_pstate->isEnabled());
    connect(enableBox, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    tableWidget->setCellWidget(index, Enable, enableBox);
    fidBox = addCombo(index, FID, 0, fidMax, m_pstate->fid(), SLOT(onFIDChange(QString)));
    didBox = addCombo(index, DID, 0, didMax, m_pstate->did(), SLOT(onDIDChange(QString)));
    vidBox = addCombo(index, VID, vidMin, vidMax, m_pstate->vid(), SLOT(onVIDChange(QString)));
    nbVidBox = addCombo(index, NbVID, vidMin, vidMax, m_pstate->nbVid(), SLOT(onNbVIDChange(QString)));
    nbDidBox = addCombo(index, NbDID, 0, NBDID_MAX, m_pstate->nbDid(), SLOT(onNbDIDChange(QString)));

    frequencyItem = readOnlyItem(frequencyText(m_pstate->frequency()));
    voltageItem = readOnlyItem(voltageText(m_pstate->voltage()));
    nbFrequencyItem = readOnlyItem(frequencyText(m_pstate->nbFrequency()));
    nbVoltageItem = readOnlyItem(voltageText(m_pstate->nbVoltage()));
    tableWidget->setItem(index, Frequency, frequencyItem);
    tableWidget->setItem(index, Voltage, voltageItem);
    tableWidget->setItem(index, NbFrequency, nbFrequencyItem);
    tableWidget->setItem(index, NbVoltage, nbVoltageItem);
}

PStateEditRowVesk::~PStateEditRowVesk()
{
    delete m_pstate;
}

QComboBox* PStateEditRowVesk::addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                                       const char* slot)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    fillCombo(combo, static_cast<uint8_t>(min), static_cast<uint8_t>(max), static_cast<uint8_t>(current));
    connect(combo, SIGNAL(textActivated(const QString&)), this, slot);
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRowVesk::fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current)
{
    fillCodeCombo(combo, min, max, current);
}

void PStateEditRowVesk::setIndex(int index)
{
    m_pstate->setHardwareIndex(index);
    m_pstate->setSoftwareIndex(index - boostStateCount(m_accessor));
    rename();
}

void PStateEditRowVesk::rename()
{
    m_name = rowName(*m_pstate);
    headerItem->setText(m_name);
}

void PStateEditRowVesk::guarded(const std::function<void()>& body)
{
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRowVesk::onEnableChange(bool enabled)
{
    guarded([&] { m_pstate->setEnabled(enabled); });
}

void PStateEditRowVesk::onFIDChange(QString text)
{
    guarded([&] {
        m_pstate->setFid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowVesk::onDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setDid(static_cast<uint8_t>(codeOf(text)));
        refreshFrequency();
    });
}

void PStateEditRowVesk::onVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setVid(static_cast<uint8_t>(codeOf(text)));
        refreshVoltage();
    });
}

void PStateEditRowVesk::onNbVIDChange(QString text)
{
    guarded([&] {
        m_pstate->setNbVid(static_cast<uint8_t>(codeOf(text)));
        refreshNbVoltage();
    });
}

void PStateEditRowVesk::onNbDIDChange(QString text)
{
    guarded([&] {
        m_pstate->setNbDid(static_cast<uint8_t>(codeOf(text)));
        refreshNbFrequency();
    });
}

void PStateEditRowVesk::refreshFrequency()
{
    frequencyItem->setText(frequencyText(m_pstate->frequency()));
}

void PStateEditRowVesk::refreshVoltage()
{
    voltageItem->setText(voltageText(m_pstate->voltage()));
}

void PStateEditRowVesk::refreshNbFrequency()
{
    nbFrequencyItem->setText(frequencyText(m_pstate->nbFrequency()));
}

void PStateEditRowVesk::refreshNbVoltage()
{
    nbVoltageItem->setText(voltageText(m_pstate->nbVoltage()));
}
