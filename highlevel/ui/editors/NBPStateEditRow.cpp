/*
 * Builds and drives the cells of one NB P-state row, while a derived class holds the state.
 * build() reads that state through shown() and codes() and connects the boxes to the slots. A slot
 * passes the new code to setCode(), renews the frequency or voltage text where it depends on that
 * code, and emits changed(). build() calls pure virtual methods, so the derived constructor must
 * call it once its copy exists; the base constructor cannot.
 */
#include "highlevel/ui/editors/NBPStateEditRow.h"

#include "features/NBPState.h"
#include "highlevel/ui/editors/NBPStateRowTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

NBPStateEditRow::NBPStateEditRow(QTableWidget* table)
    : m_header(nullptr),
      m_enable(nullptr),
      m_vid(nullptr),
      m_did(nullptr),
      m_fid(nullptr),
      m_frequency(nullptr),
      m_voltage(nullptr),
      m_table(table)
{
}

NBPStateEditRow::~NBPStateEditRow() = default;

void NBPStateEditRow::build(int row)
{
    const Codes shownCodes = codes();
    m_headerText = QString("NBPState ") + QString::fromStdString(shown().name());
    m_table->insertRow(row);
    m_header = new QTableWidgetItem(m_headerText);
    m_table->setVerticalHeaderItem(row, m_header);

    m_enable = new QCheckBox(m_table);
    connect(m_enable, SIGNAL(toggled(bool)), this, SLOT(onEnableChange(bool)));
    // The box is already connected, so ticking it here runs onEnableChange(), which writes 1 to
    // the copy and emits changed(). For enable 0 nothing runs, as a new box starts unticked.
    m_enable->setChecked(shownCodes.enable != 0);
    m_table->setCellWidget(row, ENABLE_COLUMN, m_enable);

    m_did = new QCheckBox(m_table);
    // The tick itself waits until the end of build(), since onDIDChange() writes to m_frequency,
    // which is still null here.
    connect(m_did, SIGNAL(toggled(bool)), this, SLOT(onDIDChange(bool)));
    m_table->setCellWidget(row, DID_COLUMN, m_did);

    m_vid = new QComboBox(m_table);
    nbrow::fillCodeBox(m_vid, VID_COUNT, shownCodes.vid);
    // textActivated is sent for a user's choice only, so selecting an entry from code does not run
    // the slot.
    connect(m_vid, SIGNAL(textActivated(QString)), this, SLOT(onVIDChange(QString)));
    m_table->setCellWidget(row, VID_COLUMN, m_vid);

    m_fid = new QComboBox(m_table);
    nbrow::fillCodeBox(m_fid, FID_COUNT, shownCodes.fid);
    connect(m_fid, SIGNAL(textActivated(QString)), this, SLOT(onFIDChange(QString)));
    m_table->setCellWidget(row, FID_COLUMN, m_fid);

    m_frequency = nbrow::readOnlyItem(nbrow::frequencyText(shown().frequency()));
    m_table->setItem(row, FREQUENCY_COLUMN, m_frequency);
    m_voltage = nbrow::readOnlyItem(nbrow::voltageText(shown().voltage()));
    m_table->setItem(row, VOLTAGE_COLUMN, m_voltage);

    // Ticked last and already connected: a state read with NbDid 1 shows the edited unit.
    m_did->setChecked(shownCodes.did != 0);
}

void NBPStateEditRow::onEnableChange(bool enabled)
{
    setCode(ENABLE, enabled ? 1 : 0);
    emit changed();
}

void NBPStateEditRow::onVIDChange(QString text)
{
    unsigned vid = 0;
    // If codeOf() or setCode() returns false, the copy and the voltage text stay as they were, yet
    // changed() is still emitted.
    if (nbrow::codeOf(text, vid) && setCode(VID, vid))
        m_voltage->setText(nbrow::voltageText(shown().voltage()));
    emit changed();
}

void NBPStateEditRow::onDIDChange(bool ticked)
{
    setCode(DID, ticked ? 1 : 0);
    m_frequency->setText(nbrow::editedFrequencyText(shown().frequency()));
    emit changed();
}

void NBPStateEditRow::onFIDChange(QString text)
{
    unsigned fid = 0;
    if (nbrow::codeOf(text, fid) && setCode(FID, fid))
        m_frequency->setText(nbrow::editedFrequencyText(shown().frequency()));
    emit changed();
}
