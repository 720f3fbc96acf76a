#include "highlevel/ui/editors/NBPStateEditRowMure.h"

#include "features/NBPStateMure.h"
#include "features/NBPStateTableMure.h"
#include "highlevel/ui/editors/NBPStateRowTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include <cstdint>

#include <memory>
#include <stdexcept>

NBPStateEditRowMure::NBPStateEditRowMure(int row, SystemAccessor* accessor, QTableWidget* table,
                                         NBPStateTable* nbTable, NBPState* state)
    : m_header(nullptr),
      m_enable(nullptr),
      m_vid(nullptr),
      m_did(nullptr),
      m_fid(nullptr),
      m_memPState(nullptr),
      m_frequency(nullptr),
      m_voltage(nullptr),
      m_accessor(accessor),
      m_table(table),
      m_state(nullptr)
{
    if (!dynamic_cast<NBPStateTableMure*>(nbTable))
        throw std::runtime_error("Incorrect NBPStateTable Type");
    std::unique_ptr<NBPState> copy(state ? state->clone() : nullptr);
    m_state = dynamic_cast<NBPStateMure*>(copy.get());
    if (!m_state)
        throw std::runtime_error("Incorrect PState Type");
    copy.release();

    m_headerText = QString("NBPState ") + QString::fromStdString(m_state->name());
    m_table->insertRow(row);
    m_header = new QTableWidgetItem(m_headerText);
    m_table->setVerticalHeaderItem(row, m_header);

    m_enable = new QCheckBox(m_table);
    connect(m_enable, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    m_enable->setChecked(m_state->enable() != 0);
    m_table->setCellWidget(row, ENABLE_COLUMN, m_enable);

    m_did = new QCheckBox(m_table);
    connect(m_did, SIGNAL(toggled(bool)), this, SLOT(onDIDChange(bool)));
    m_table->setCellWidget(row, DID_COLUMN, m_did);

    m_vid = new QComboBox(m_table);
    nbrow::fillCodeBox(m_vid, VID_COUNT, m_state->vid());
    connect(m_vid, SIGNAL(textActivated(QString)), this, SLOT(onVIDChange(QString)));
    m_table->setCellWidget(row, VID_COLUMN, m_vid);

    m_fid = new QComboBox(m_table);
    nbrow::fillCodeBox(m_fid, FID_COUNT, m_state->fid());
    connect(m_fid, SIGNAL(textActivated(QString)), this, SLOT(onFIDChange(QString)));
    m_table->setCellWidget(row, FID_COLUMN, m_fid);

    m_memPState = new QCheckBox(m_table);
    connect(m_memPState, SIGNAL(toggled(bool)), this, SLOT(onMemPStateChange(bool)));
    m_memPState->setChecked(m_state->flag() != 0);
    m_table->setCellWidget(row, MEM_PSTATE_COLUMN, m_memPState);

    m_frequency = nbrow::readOnlyItem(nbrow::frequencyText(m_state->frequency()));
    m_table->setItem(row, FREQUENCY_COLUMN, m_frequency);
    m_voltage = nbrow::readOnlyItem(nbrow::voltageText(m_state->voltage()));
    m_table->setItem(row, VOLTAGE_COLUMN, m_voltage);

    // Ticked last and already connected: a state read with NbDid 1 shows the edited unit.
    m_did->setChecked(m_state->did() != 0);
}

NBPStateEditRowMure::~NBPStateEditRowMure()
{
    delete m_state;
}

void NBPStateEditRowMure::onEnableChange(bool enabled)
{
    m_state->setEnable(enabled ? 1 : 0);
    emit changed();
}

void NBPStateEditRowMure::onVIDChange(QString text)
{
    unsigned vid = 0;
    if (nbrow::codeOf(text, vid) && vid <= UINT8_MAX) {
        m_state->setVid(uint8_t(vid));
        m_voltage->setText(nbrow::voltageText(m_state->voltage()));
    }
    emit changed();
}

void NBPStateEditRowMure::onDIDChange(bool ticked)
{
    m_state->setDid(ticked ? 1 : 0);
    m_frequency->setText(nbrow::editedFrequencyText(m_state->frequency()));
    emit changed();
}

void NBPStateEditRowMure::onMemPStateChange(bool ticked)
{
    m_state->setFlag(ticked ? 1 : 0);
    emit changed();
}

void NBPStateEditRowMure::onFIDChange(QString text)
{
    unsigned fid = 0;
    if (nbrow::codeOf(text, fid) && fid <= NBPStateMure::FID_MASK) {
        m_state->setFid(uint8_t(fid));
        m_frequency->setText(nbrow::editedFrequencyText(m_state->frequency()));
    }
    emit changed();
}
