#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWCADI_H

#include "pstates/CorePState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

class CorePStateCadi;
class CorePStateTable;
class CorePStateTableCadi;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// One row of a Cadi edit view: a private copy of its P-state and the widgets of its cells.
// The current is shown, never edited. Owned by its view; the cell
// widgets and items belong to the table widget. A family whose P-states and tables derive
// from Cadi's (Mure) derives its row from this one and gives its own P-state through build.
class PStateEditRowCadi : public QObject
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
    PStateEditRowCadi(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateCadi* pstate, bool allowUnfusedValues);
    ~PStateEditRowCadi() override;

    CorePStateCadi* pstate() const { return m_pstate; }
    const QString& name() const { return m_name; }
    // Renumbers the row: hardware index, software index (index - boosted count, at least -1),
    // header.
    void setIndex(int index);
    // Codes min..max less those of leaveOut.
    static void fillCombo(QComboBox* combo, uint8_t min, uint8_t max, uint8_t current,
                          const std::set<unsigned>& leaveOut);
    static const std::set<unsigned>& fidCodesLeftOut();
    static const std::set<unsigned>& didCodesLeftOut();
    // The boosted count the indexes follow, asked at each use: node 0's.
    virtual int boostStates() const;

signals:
    void changed();

public slots:
    void onEnableChange(bool enabled);
    void onFIDChange(QString text);
    void onDIDChange(QString text);
    void onVIDChange(QString text);
    void onNBPStateChange(bool set);

protected:
    // A row without cells: the family's constructor checks its table and gives its P-state
    // through build.
    PStateEditRowCadi(SystemAccessor* accessor, QTableWidget* tableWidget);

    // Takes the row's own P-state (own) and inserts table-widget row index with its cells. A
    // made P-state (a new row) takes the table's highest VID and the index's numbers first.
    void build(int index, const CorePStateTableCadi& table, CorePStateCadi* own, bool made,
               bool allowUnfusedValues);

    // A copy of pstate of the family's class; throws std::runtime_error for another family's.
    template <class PState>
    static PState* copyOf(const CorePState& pstate)
    {
        std::unique_ptr<CorePState> copy(pstate.clone());
        PState* typed = dynamic_cast<PState*>(copy.get());
        if (!typed)
            throw std::runtime_error("Incorrect PState Type");
        copy.release();
        return typed;
    }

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
    CorePStateCadi* m_pstate = nullptr;
    QString m_name;
};

#endif
