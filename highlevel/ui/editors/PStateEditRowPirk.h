#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWPIRK_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>

class CorePStatePirk;
class CorePStateTable;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Pirk edit view: a private copy of its P-state and the widgets of its cells.
// IddDiv, IddValue and the current are shown, never edited. Owned by its view; the cell
// widgets and items belong to the table widget.
class PStateEditRowPirk : public QObject
{
    Q_OBJECT

public:
    // Fused lists and the full register ranges of the two divisor codes.
    static constexpr unsigned DIDMSD_FUSED_MAX = 0x19;
    static constexpr unsigned DIDMSD_MAX = 0x1F;
    static constexpr unsigned DIDLSD_FUSED_MAX = 0x03;
    static constexpr unsigned DIDLSD_MAX = 0x0F;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, DIDMSD, DIDLSD, VID, IddDiv, IddValue, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowPirk(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStatePirk* pstate, bool allowUnfusedValues);
    ~PStateEditRowPirk() override;

    CorePStatePirk* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Renumbers the row: hardware index, software index (index - boosted count, at least -1),
    // header.
    void setIndex(int index);
    // The boosted count the indexes follow: node 0's, and 0 on a Pirk2, which boosts no
    // P-state register.
    static int boostStates(SystemAccessor* accessor);
    // Codes min..max less those of leaveOut.
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                          const std::set<unsigned>& leaveOut);

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onDIDMSDChange(QString text);
    void onDIDLSDChange(QString text);
    void onVIDChange(QString text);

private:
    QComboBox* addCombo(int row, int column, unsigned min, unsigned max, unsigned current,
                        const std::set<unsigned>& leaveOut, const char* slot);
    void refreshFrequency();
    void refreshVoltage();
    void rename();
    // Runs a slot body; an exception ends in the error box instead of the event loop.
    void guarded(const std::function<void()>& body);

    QTableWidgetItem* headerItem = nullptr;
    QCheckBox* enableBox = nullptr;
    QComboBox* didMsdBox = nullptr;
    QComboBox* didLsdBox = nullptr;
    QComboBox* vidBox = nullptr;
    QTableWidgetItem* iddDivItem = nullptr;
    QTableWidgetItem* iddValueItem = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    QTableWidgetItem* currentItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStatePirk* m_pstate = nullptr;
    QString m_name;
};

#endif
