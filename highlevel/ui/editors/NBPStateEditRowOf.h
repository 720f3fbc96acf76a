/*
 * Keeps a row's own clone of an NB P-state and answers the base row's virtual calls from it. The
 * constructor checks both types before it touches the table widget, then calls build(), which
 * reads the clone. Edits reach the clone through setCode(), and copyFor() makes new states from it
 * for a save.
 */
#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWOF_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWOF_H

#include "features/NBPState.h"
#include "highlevel/ui/editors/NBPStateEditRow.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

class NBPStateTable;

// The row over one family's types: Table and State are the family's NB P-state table and
// state; a VID above maxVid is refused.
template <class Table, class State>
class NBPStateEditRowOf : public NBPStateEditRow
{
public:
    const State& state() const { return *m_state; }

    // The caller owns the new state.
    NBPState* copyFor(const Node* node) const override { return new State(*m_state, node); }

protected:
    // Throws std::runtime_error for a table or state of another family.
    NBPStateEditRowOf(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state, unsigned maxVid)
        : NBPStateEditRow(table), m_maxVid(maxVid)
    {
        if (!dynamic_cast<Table*>(nbTable))
            throw std::runtime_error("Incorrect NBPStateTable Type");
        std::unique_ptr<NBPState> copy(state ? state->clone() : nullptr);
        // A null state leaves copy empty and fails here too; a clone of the wrong type is freed by
        // the unique_ptr on the throw.
        if (!dynamic_cast<State*>(copy.get()))
            throw std::runtime_error("Incorrect PState Type");
        m_state.reset(static_cast<State*>(copy.release()));
        // During this call virtual calls stop at this class, so overrides in a class derived from
        // it are not reached.
        build(row);
    }

    State& editable() { return *m_state; }

    const NBPState& shown() const override { return *m_state; }

    Codes codes() const override { return {m_state->enable(), m_state->vid(), m_state->did(), m_state->fid()}; }

    bool setCode(Code code, unsigned value) override
    {
        switch (code) {
        case ENABLE:
            m_state->setEnable(uint8_t(value));
            return true;
        case DID:
            m_state->setDid(uint8_t(value));
            return true;
        case VID:
            // Compared before the cast to eight bits: with a maxVid of 255, the value 256 is
            // refused instead of being stored as 0.
            if (value > m_maxVid)
                return false;
            m_state->setVid(uint8_t(value));
            return true;
        case FID:
            if (value > State::FID_MASK)
                return false;
            m_state->setFid(uint8_t(value));
            return true;
        }
        return false;
    }

private:
    std::unique_ptr<State> m_state;
    unsigned m_maxVid;
};

#endif
