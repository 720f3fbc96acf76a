#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWMURE_H

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>

class CorePStateMure;
class CorePStateTable;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Mure edit view: a private copy of its P-state and the widgets of its cells.
// The current is shown, never edited. Owned by its view; the cell
// widgets and items belong to the table widget.
class PStateEditRowMure : public QObject
{
    Q_OBJECT

public:
    // The register ranges of the codes; the lists leave out FID 30h-3Fh and DID 5-7.
    static constexpr unsigned FID_MAX = 0x3F;
    static constexpr unsigned DID_MAX = 0x07;
    static constexpr unsigned VID_MAX = 0x7F;

    enum Column { Enable, CpuVid, CpuDid, CpuFid, NbPState, Frequency, Voltage, Current, ColumnCount };

    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowMure(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateMure* pstate, bool allowUnfusedValues);
    ~PStateEditRowMure() override;

    CorePStateMure* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Renumbers the row: hardware index, software index (index - boosted count, at least -1),
    // header.
    void setIndex(int index);
    // Codes min..max less those of leaveOut.
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                          const std::set<unsigned>& leaveOut);
    static const std::set<unsigned>& fidCodesLeftOut();
    static const std::set<unsigned>& didCodesLeftOut();
    // The boosted count the indexes follow: the table's own, taken when the row is made.
    int boostStates() const;

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onFIDChange(QString text);
    void onDIDChange(QString text);
    void onVIDChange(QString text);
    void onNBPStateChange(bool set);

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
    QCheckBox* nbPStateBox = nullptr;
    QTableWidgetItem* frequencyItem = nullptr;
    QTableWidgetItem* voltageItem = nullptr;
    QTableWidgetItem* currentItem = nullptr;
    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    CorePStateMure* m_pstate = nullptr;
    QString m_name;
    int m_tableBoostStates = 0;
};

#endif
