#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWSORN_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>

class CorePStateSorn;
class CorePStateTable;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Sorn edit view: a private copy of its P-state and the widgets of its cells.
// IddDiv, IddValue and the current are shown, never edited. Owned by its view; the cell
// widgets and items belong to the table widget.
class PStateEditRowSorn : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned FID_MAX = 0x1F;
    // DID codes 0-8 have a divisor, and so has 0Eh (16); the others are left out.
    static constexpr unsigned DID_MAX = 0x0F;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, FID, DID, VID, IddDiv, IddValue, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowSorn(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateSorn* pstate, bool allowUnfusedValues);
    ~PStateEditRowSorn() override;

    CorePStateSorn* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Renumbers the row: hardware index, software index (index - boosted count, at least -1),
    // header.
    void setIndex(int index);
    // Codes min..max less those of leaveOut.
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                          const std::set<unsigned>& leaveOut);
    // The DID codes without a divisor.
    static const std::set<unsigned>& didCodesLeftOut();

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onFIDChange(QString text);
    void onDIDChange(QString text);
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
    QComboBox* fidBox = nullptr;
    QComboBox* didBox = nullptr;
    QComboBox* vidBox = nullptr;
    QTableWidgetItem* iddDivItem = nullptr;
    QTableWidgetItem* iddValueItem = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    QTableWidgetItem* currentItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStateSorn* m_pstate = nullptr;
    QString m_name;
};

#endif
