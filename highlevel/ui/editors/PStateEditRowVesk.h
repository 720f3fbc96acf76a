#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWVESK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWVESK_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CorePStateTable;
class CorePStateVesk;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Vesk edit view: a private copy of its P-state and the widgets of its cells.
// Edits change only the copy. Owned by its view; the cell widgets and items belong to the
// table widget.
class PStateEditRowVesk : public QObject
{
    Q_OBJECT

public:
    // Fused ranges and the full register ranges of the code columns.
    static constexpr unsigned FID_FUSED_MAX = 0x2F;
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_FUSED_MAX = 0x04;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;
    static constexpr unsigned NBDID_MAX = 0x01;

    enum Column { Enable, FID, DID, VID, NbVID, NbDID, Frequency, Voltage, NbFrequency, NbVoltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowVesk(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateVesk* pstate, bool allowUnfusedValues);
    ~PStateEditRowVesk() override;

    CorePStateVesk* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Renumbers the row: hardware index, software index (index - boosted count), header.
    void setIndex(int index);
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current);

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onFIDChange(QString text);
    void onDIDChange(QString text);
    void onVIDChange(QString text);
    void onNbVIDChange(QString text);
    void onNbDIDChange(QString text);

private:
    QComboBox* addCombo(int row, int column, unsigned min, unsigned max, unsigned current, const char* slot);
    void refreshFrequency();
    void refreshVoltage();
    void refreshNbFrequency();
    void refreshNbVoltage();
    void rename();
    // Runs a slot body; an exception ends in the error box instead of the event loop.
    void guarded(const std::function<void()>& body);

    QTableWidgetItem* headerItem = nullptr;
    QCheckBox* enableBox = nullptr;
    QComboBox* fidBox = nullptr;
    QComboBox* didBox = nullptr;
    QComboBox* vidBox = nullptr;
    QComboBox* nbVidBox = nullptr;
    QComboBox* nbDidBox = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    QTableWidgetItem* nbFrequencyItem = nullptr;
    QTableWidgetItem* nbVoltageItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStateVesk* m_pstate = nullptr;
    QString m_name;
};

#endif
