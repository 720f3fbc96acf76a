#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWTALY_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWTALY_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CorePState;
class CorePStateTable;
class CorePStateTaly;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Taly edit view: a private copy of its P-state (Enable, FID, DID, VID) and the
// widgets of its cells. Owned by its view; the cell widgets and items belong to the table
// widget.
class PStateEditRowTaly : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_FUSED_MAX = 0x03;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, FID, DID, VID, Frequency, Voltage, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state
    // with that index. Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowTaly(int index, SystemAccessor* accessor, QTableWidget* tableWidget, const CorePStateTable* table,
                      const CorePState* pstate, bool allowUnfusedValues);
    ~PStateEditRowTaly() override;

    CorePStateTaly* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // The P-state index (hardware and software alike) and the header.
    void setIndex(int index);
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current);

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onFIDChange(QString text);
    void onDIDChange(QString text);
    void onVIDChange(QString text);

private:
    QComboBox* addCombo(int row, int column, unsigned min, unsigned max, unsigned current, const char* slot);
    void refreshFrequency();
    void refreshVoltage();
    void guarded(const std::function<void()>& body);

    QTableWidgetItem* headerItem = nullptr;
    QCheckBox* enableBox = nullptr;
    QComboBox* fidBox = nullptr;
    QComboBox* didBox = nullptr;
    QComboBox* vidBox = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStateTaly* m_pstate = nullptr;
    QString m_name;
};

#endif
