#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROW_H

#include "pstates/CorePState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class SystemAccessor;

// What the P-state edit row of every family shares, as the QObject (moc takes no template):
// the row's own copy of its P-state, its header and name, the index rule, and the slots of its
// box and code cells, each guarded so that an exception of an edit ends in the error box
// instead of the event loop. PStateEditRowOf<PState> builds the cells from the family's table
// of columns; the family's row gives that table. Owned by its view; the cell widgets and items
// belong to the table widget.
class PStateEditRow : public QObject
{
    Q_OBJECT

public:
    // How a row's position gives its P-state's indexes and the row its name.
    enum class IndexRule {
        // No index: the name follows the position (Brix).
        Position,
        // Hardware index = position; named by it (Taly).
        HardwareIndex,
        // Hardware index = position, software index = position - boosted count; named by the
        // P-state (Vesk).
        Boosted,
        // As Boosted, the hardware index in 8 bits and no software index below -1 (Sorn,
        // Pirk, Cadi, Mure).
        BoostedAtLeastMinusOne
    };

    ~PStateEditRow() override;

    const QString& name() const { return m_name; }
    // Renumbers the row by its index rule and renames its header.
    void setIndex(int index);

signals:
    void changed();

public slots:
    void onBoxChange(bool ticked);
    void onCodeChange(QString text);

protected:
    PStateEditRow(SystemAccessor* accessor, QTableWidget* tableWidget, IndexRule rule);

    // The boosted count the indexes follow, asked at each use: node 0's.
    virtual int boostStates() const;
    // Of the families whose index rule gives one.
    virtual void setSoftwareIndex(int index) = 0;
    // The family's cell widget was edited to value (a code, or 1 and 0 for a box).
    virtual void edit(QObject* cell, unsigned value) = 0;

    SystemAccessor* accessor() const { return m_accessor; }
    QTableWidget* tableWidget() const { return m_tableWidget; }
    CorePState* edited() const { return m_pstate.get(); }

    // The table as the family's class; throws std::runtime_error for another family's.
    template <class Table, class Given>
    static Table* tableOf(Given* table)
    {
        Table* typed = dynamic_cast<Table*>(table);
        if (!typed)
            throw std::runtime_error("Incorrect PStateTable Type");
        return typed;
    }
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

    // Takes the row's P-state.
    void own(CorePState* pstate);
    // Gives the row's P-state the indexes of position index by the index rule (a new row's).
    void number(int index);
    // Inserts table-widget row index with its header.
    void insertRow(int index);
    QCheckBox* addBox(int row, int column, bool ticked);
    // Codes min..max by step, less those of leaveOut; the one equal to current chosen.
    QComboBox* addCombo(int row, int column, unsigned min, unsigned max, unsigned step, unsigned current,
                        const std::set<unsigned>& leaveOut);
    // Runs an edit; changed() follows an edit that ended without an exception.
    void guarded(const std::function<void()>& body);

private:
    QString nameAt(int index) const;

    SystemAccessor* m_accessor;
    QTableWidget* m_tableWidget;
    IndexRule m_rule;
    std::unique_ptr<CorePState> m_pstate;
    QTableWidgetItem* m_headerItem = nullptr;
    QString m_name;
};

#endif
