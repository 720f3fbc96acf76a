#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBNODEPAGES_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBNODEPAGES_H

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "features/NBPState.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableOnNode.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QStackedWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

// What the Cadi and Mure NB page asks of its editors, whatever the family's types.
class NBNodePagesFlow
{
public:
    using Reload = std::function<void()>;

    virtual ~NBNodePagesFlow() = default;
    // Throws NBSettingsErr when the shown editor's settings may not be saved; no editor
    // passes (Save reports it).
    virtual void validateShown() const = 0;
    virtual void showNode(int nodeId) = 0;
    virtual void refreshAll() = 0;
    virtual void takeTables(NBPStateTable::NBPStateTableList* tables) = 0;
    virtual void storeTables() const = 0;
    virtual void save(const CPUTopology::CPUs& cpus, const Reload& reload) = 0;
    virtual void loadConfig(const Reload& reload) = 0;
    // Throws ConfigException when a node's stored NBPStateSize counts more NB P-states than a
    // node has (the load would walk states that exist nowhere), or other NB P-states than the
    // file holds for the node (NBData0 .. NBData<size - 1>, each with its ID): the load would
    // pass over the missing ones, or drop those beyond, without a word.
    virtual void checkStoredSizes() const = 0;
    // Reads every stored value the load takes, as the load reads it, and writes nothing: a
    // value wider than its register field throws ConfigException naming the key.
    virtual void checkStoredFields() const = 0;
};

// What the Cadi and Mure NB pages share: one editor per node on a stack, and the flows of
// the page (save to the nodes of the ticked CPUs, cancel, selection, reload, store and load
// of the tables). Editor is the family's editor widget; Keys stores and loads the family's
// NB P-states (State) under NodeSetting/Node<n>/NBData<i>.
template <class Editor, class Keys>
class NBNodePages : public NBNodePagesFlow
{
public:
    using State = typename Keys::State;

    NBNodePages(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables, QStackedWidget* stack)
        : m_accessor(accessor), m_stack(stack), m_tables(tables)
    {
        if (!accessor || !accessor->topology())
            return;
        for (const Node* node : accessor->topology()->nodes()) {
            nbkeys::nbTableFromFilesOnly(node->id, Keys::POSITIONS);
            Editor* editor = new Editor(stack, accessor, tables, node);
            m_editors[unsigned(node->id)] = editor;
            stack->addWidget(editor);
        }
        if (!accessor->topology()->nodes().empty())
            showNode(accessor->topology()->nodes().front()->id);
    }

    // The editor on top of the stack; throws when there is none.
    Editor* shown() const
    {
        Editor* editor = shownOrNull();
        if (!editor)
            throw std::runtime_error("No NB Editor on Widget Stack");
        return editor;
    }

    Editor* shownOrNull() const { return qobject_cast<Editor*>(m_stack->currentWidget()); }

    void validateShown() const override
    {
        if (Editor* editor = shownOrNull())
            editor->validate();
    }

    void showNode(int nodeId) override
    {
        const auto found = m_editors.find(unsigned(nodeId));
        if (found != m_editors.end())
            m_stack->setCurrentWidget(found->second);
    }

    void refreshAll() override
    {
        for (const auto& entry : m_editors)
            entry.second->refresh();
    }

    void takeTables(NBPStateTable::NBPStateTableList* tables) override
    {
        m_tables = tables;
        for (const auto& entry : m_editors) {
            entry.second->setTableList(tables);
            entry.second->refresh();
        }
        storeTables();
    }

    // The table's states, then every other NB P-state of the node as its register holds it now:
    // a table of the active states only may no longer hold a state that a Save wrote (one
    // that NbPstateHi or NbPstateLo named before the Save), and a file must bring that back.
    void storeTables() const override
    {
        if (!m_tables)
            return;
        for (const NBPStateTable* table : *m_tables) {
            const Node* node = nodeOf(table);
            if (!node)
                continue;
            const int nodeId = node->id;
            const std::vector<std::unique_ptr<State>> others = statesBeside(table, node);
            std::vector<const State*> stored;
            for (const NBPState* state : *table) {
                if (const State* own = dynamic_cast<const State*>(state))
                    stored.push_back(own);
            }
            for (const std::unique_ptr<State>& other : others) {
                if (stored.size() < std::size_t(Keys::POSITIONS))
                    stored.push_back(other.get());
            }
            nbkeys::writeNode(nodeId, ConfigKeys::NB_PSTATE_SIZE, unsigned(stored.size()));
            for (std::size_t position = 0; position < stored.size(); ++position)
                Keys::store(nodeId, int(position), *stored[position]);
            // Fewer states stored here than a file saved elsewhere holds: the file still loads.
            for (int position = int(stored.size()); position < Keys::POSITIONS; ++position)
                Keys::clearPosition(nodeId, position);
        }
    }

    // The shown editor goes to every node of the CPUs. After a failure the editors show the
    // hardware again and the exception goes on; what was written stays written.
    void save(const CPUTopology::CPUs& cpus, const Reload& reload) override
    {
        Editor* editor = shown();
        try {
            for (const Node* node : nodesOf(cpus)) {
                editor->applyF5x170(node);
                if (!editor->hasRows() || !m_tables)
                    continue;
                const NBPStateTableOnNode onNode(node->id);
                for (NBPStateTable* table : *m_tables) {
                    if (!onNode(table))
                        continue;
                    editor->rebuildTable(table);
                    if (!table->apply())
                        logWarn << L"Writing the NB P-states of node " << node->id << L" failed" << std::flush;
                }
            }
        } catch (...) {
            refreshAll();
            throw;
        }
        reload();
        refreshAll();
        storeTables();
    }

    // The stored tables, then the stored D18F5x170 fields of every node, go to the hardware.
    void loadConfig(const Reload& reload) override
    {
        if (m_tables) {
            for (NBPStateTable* table : *m_tables)
                loadTable(table);
        }
        for (const auto& entry : m_editors)
            entry.second->loadF5x170FromConfig();
        reload();
        refreshAll();
    }

    void checkStoredSizes() const override
    {
        if (!m_tables)
            return;
        for (const NBPStateTable* table : *m_tables) {
            const Node* node = nodeOf(table);
            if (!node)
                continue;
            const int nodeId = node->id;
            unsigned size = 0;
            const bool sized = nbkeys::takeNode(nodeId, ConfigKeys::NB_PSTATE_SIZE, size);
            if (sized && size > unsigned(Keys::POSITIONS))
                throw ConfigException(nbkeys::nodePath(nodeId, ConfigKeys::NB_PSTATE_SIZE) + " is "
                                      + std::to_string(size) + ": a node has " + std::to_string(Keys::POSITIONS)
                                      + " NB P-states.");
            for (int position = 0; position < Keys::POSITIONS; ++position)
                checkStoredState(nodeId, position, sized, size);
            if (sized)
                checkDistinctIds(nodeId, size);
        }
    }

    void checkStoredFields() const override
    {
        if (m_tables) {
            for (const NBPStateTable* table : *m_tables) {
                const Node* node = nodeOf(table);
                unsigned size = 0;
                if (!node || !nbkeys::takeNode(node->id, ConfigKeys::NB_PSTATE_SIZE, size))
                    continue;
                // A state made here reads its register and is dropped: nothing is written.
                for (unsigned position = 0; position < size && position < unsigned(Keys::POSITIONS); ++position)
                    std::unique_ptr<NBPState> dry(Keys::load(m_accessor, node, int(position)));
            }
        }
        for (const auto& entry : m_editors)
            entry.second->checkF5x170Config();
    }

private:
    // NB P-state position of the node is held by the file exactly when the stored size counts
    // it, and then with its ID.
    static void checkStoredState(int nodeId, int position, bool sized, unsigned size)
    {
        const std::string sizePath = nbkeys::nodePath(nodeId, ConfigKeys::NB_PSTATE_SIZE);
        const std::string idPath = nbkeys::statePath(nodeId, position, ConfigKeys::NB_ID);
        const bool held = nbkeys::holdsState(nodeId, position);
        unsigned id = 0;
        if (held && !sized)
            throw ConfigException(sizePath + " holds no value, but the file holds NB P-states of the node ("
                                  + idPath + ").");
        if (!sized)
            return;
        if (unsigned(position) < size && !(held && nbkeys::takeState(nodeId, position, ConfigKeys::NB_ID, id)))
            throw ConfigException(sizePath + " is " + std::to_string(size) + ", but the file holds no " + idPath
                                  + ".");
        if (unsigned(position) >= size && held)
            throw ConfigException(sizePath + " is " + std::to_string(size) + ", but the file holds "
                                  + idPath.substr(0, idPath.rfind('/')) + " beyond it.");
    }

    // Each NB P-state the file holds names its own ID: of two entries on one ID, the load
    // would write the later over the earlier.
    static void checkDistinctIds(int nodeId, unsigned size)
    {
        std::map<unsigned, int> positionOfId;
        for (int position = 0; unsigned(position) < size && position < Keys::POSITIONS; ++position) {
            unsigned id = 0;
            nbkeys::takeState(nodeId, position, ConfigKeys::NB_ID, id);
            const auto first = positionOfId.emplace(id, position);
            if (!first.second)
                throw ConfigException(nbkeys::statePath(nodeId, first.first->second, ConfigKeys::NB_ID) + " and "
                                      + nbkeys::statePath(nodeId, position, ConfigKeys::NB_ID) + " name one NB P-state ("
                                      + std::to_string(id) + "); each entry names its own.");
        }
    }

    // The node a table's states belong to; null for a table without states.
    static const Node* nodeOf(const NBPStateTable* table)
    {
        return table && !table->empty() ? table->front()->node() : nullptr;
    }

    // The node's NB P-states the table lacks, each read from its register now (a failed read
    // leaves it without values, which the store marks).
    std::vector<std::unique_ptr<State>> statesBeside(const NBPStateTable* table, const Node* node) const
    {
        std::set<unsigned> held;
        for (const NBPState* state : *table)
            held.insert(state->index());
        std::vector<std::unique_ptr<State>> others;
        for (int index = 0; index < Keys::POSITIONS; ++index) {
            if (!held.count(unsigned(index)))
                others.emplace_back(new State(m_accessor, uint8_t(index), node));
        }
        return others;
    }

    static std::vector<const Node*> nodesOf(const CPUTopology::CPUs& cpus)
    {
        std::vector<const Node*> nodes;
        std::set<int> seen;
        for (const CPU* cpu : cpus) {
            if (cpu && cpu->node && seen.insert(cpu->node->id).second)
                nodes.push_back(cpu->node);
        }
        return nodes;
    }

    // Every key of the table is read before the table changes, so a missing key leaves it as
    // it was. No size, a size of 0, or no state left to write, leaves the table and the
    // registers alone: an empty table would leave the engine nothing to run on a failed reload.
    void loadTable(NBPStateTable* table)
    {
        const Node* node = nodeOf(table);
        if (!node)
            return;
        unsigned size = 0;
        nbkeys::takeNode(node->id, ConfigKeys::NB_PSTATE_SIZE, size);
        std::vector<std::unique_ptr<NBPState>> states;
        for (unsigned position = 0; position < size; ++position) {
            if (NBPState* state = Keys::load(m_accessor, node, int(position)))
                states.emplace_back(state);
        }
        if (states.empty()) {
            logWarn << L"No NB P-state of node " << node->id << L" to load; its table stays as it is"
                    << std::flush;
            return;
        }
        for (NBPState* state : *table)
            delete state;
        table->clear();
        for (std::unique_ptr<NBPState>& state : states)
            table->push_back(state.release());
        if (!table->apply())
            logWarn << L"Writing the loaded NB P-states of node " << node->id << L" failed" << std::flush;
    }

    SystemAccessor* m_accessor;
    QStackedWidget* m_stack;
    NBPStateTable::NBPStateTableList* m_tables;
    std::map<unsigned, Editor*> m_editors;
};

#endif
