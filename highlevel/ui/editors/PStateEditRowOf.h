#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWOF_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWOF_H

#include "highlevel/ui/editors/PStateEditRow.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <cstddef>
#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// The row over one family's P-state class: its cells made from the family's table of columns,
// in the table's order (the order the view holds their widgets in). Not a QObject of its own:
// the slots are PStateEditRow's.
template <class PState>
class PStateEditRowOf : public PStateEditRow
{
public:
    PState* pstate() const { return static_cast<PState*>(edited()); }

protected:
    // A cell the user edits: a box, ticked while get is not 0, or a list of codes min..max by
    // step less leaveOut. An edit sets the field and refreshes the text cells of refreshes.
    struct EditColumn
    {
        int column;
        unsigned (*get)(const PState&);
        void (*set)(PState&, uint8_t);
        bool box;
        unsigned min, max, step;
        std::set<unsigned> leaveOut;
        std::vector<int> refreshes;
    };
    // A cell that shows a text of the P-state, never edited.
    struct TextColumn
    {
        int column;
        QString (*text)(const PState&);
    };

    using PStateEditRow::PStateEditRow;

    static EditColumn box(int column, unsigned (*get)(const PState&), void (*set)(PState&, uint8_t))
    {
        return {column, get, set, true, 0, 0, 1, {}, {}};
    }
    static EditColumn enableBox(int column)
    {
        return box(
            column, [](const PState& p) -> unsigned { return p.isEnabled(); },
            [](PState& p, uint8_t on) { p.setEnabled(on != 0); });
    }
    static EditColumn codes(int column, unsigned (*get)(const PState&), void (*set)(PState&, uint8_t), unsigned min,
                            unsigned max, std::vector<int> refreshes, std::set<unsigned> leaveOut = {},
                            unsigned step = 1)
    {
        return {column, get, set, false, min, max, step, std::move(leaveOut), std::move(refreshes)};
    }
    // The codes of the FID, DID and VID fields, from 0 (VID: from min) up to max.
    static EditColumn fidCodes(int column, unsigned max, std::vector<int> refreshes, std::set<unsigned> leaveOut = {},
                               unsigned step = 1)
    {
        return codes(
            column, [](const PState& p) -> unsigned { return p.fid(); }, [](PState& p, uint8_t code) { p.setFid(code); },
            0, max, std::move(refreshes), std::move(leaveOut), step);
    }
    static EditColumn didCodes(int column, unsigned max, std::vector<int> refreshes, std::set<unsigned> leaveOut = {})
    {
        return codes(
            column, [](const PState& p) -> unsigned { return p.did(); }, [](PState& p, uint8_t code) { p.setDid(code); },
            0, max, std::move(refreshes), std::move(leaveOut));
    }
    static EditColumn vidCodes(int column, unsigned min, unsigned max, std::vector<int> refreshes)
    {
        return codes(
            column, [](const PState& p) -> unsigned { return p.vid(); }, [](PState& p, uint8_t code) { p.setVid(code); },
            min, max, std::move(refreshes));
    }
    // The VID list of the table's limits (maxVid the lowest code, minVid the highest, vidMax
    // where minVid is 0), or every code up to vidMax with unfused values.
    template <class Table>
    static EditColumn vidCodes(int column, const Table& table, unsigned vidMax, bool allowUnfusedValues,
                               std::vector<int> refreshes)
    {
        const unsigned low = allowUnfusedValues ? 0 : table.maxVid();
        const unsigned high = allowUnfusedValues || table.minVid() == 0 ? vidMax : table.minVid();
        return vidCodes(column, low, high, std::move(refreshes));
    }

    static QString frequencyOf(const PState& p) { return PStatePageSupport::frequencyText(p.frequency()); }
    static QString voltageOf(const PState& p) { return PStatePageSupport::voltageText(p.voltage()); }
    static QString currentOf(const PState& p) { return PStateRowRules::currentText(p.currentAmps()); }
    static QString iddDivOf(const PState& p) { return PStatePageSupport::codeText(p.iddDiv()); }
    static QString iddValueOf(const PState& p) { return PStatePageSupport::codeText(p.iddValue()); }

    // Inserts table-widget row index with the cells of the columns, from the row's P-state.
    void build(int index, std::vector<EditColumn> editColumns, std::vector<TextColumn> textColumns)
    {
        insertRow(index);
        m_editColumns = std::move(editColumns);
        m_textColumns = std::move(textColumns);
        const PState& shown = *pstate();
        for (const EditColumn& c : m_editColumns) {
            if (c.box)
                m_cells.push_back(addBox(index, c.column, c.get(shown) != 0));
            else
                m_cells.push_back(addCombo(index, c.column, c.min, c.max, c.step, c.get(shown), c.leaveOut));
        }
        for (const TextColumn& c : m_textColumns)
            m_items.push_back(PStatePageSupport::readOnlyItem(c.text(shown)));
        for (std::size_t i = 0; i < m_textColumns.size(); ++i)
            tableWidget()->setItem(index, m_textColumns[i].column, m_items[i]);
    }

private:
    template <class P, class = void>
    struct HasSoftwareIndex : std::false_type
    {
    };
    template <class P>
    struct HasSoftwareIndex<P, std::void_t<decltype(std::declval<P&>().setSoftwareIndex(0))>> : std::true_type
    {
    };

    void setSoftwareIndex(int index) override
    {
        if constexpr (HasSoftwareIndex<PState>::value)
            pstate()->setSoftwareIndex(index);
    }

    void edit(QObject* cell, unsigned value) override
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i] != cell)
                continue;
            const EditColumn& c = m_editColumns[i];
            guarded([&] {
                c.set(*pstate(), static_cast<uint8_t>(value));
                refresh(c.refreshes);
            });
        }
    }

    void refresh(const std::vector<int>& columns)
    {
        for (int column : columns)
            for (std::size_t i = 0; i < m_textColumns.size(); ++i)
                if (m_textColumns[i].column == column)
                    m_items[i]->setText(m_textColumns[i].text(*pstate()));
    }

    std::vector<EditColumn> m_editColumns;
    std::vector<QObject*> m_cells;
    std::vector<TextColumn> m_textColumns;
    std::vector<QTableWidgetItem*> m_items;
};

#endif
