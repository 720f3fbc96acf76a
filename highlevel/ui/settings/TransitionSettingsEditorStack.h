#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORSTACK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORSTACK_H

#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "lowlevel/Node.h"

#include <map>
#include <vector>

class QStackedWidget;
class SystemAccessor;

// A transition settings page made of one editor per node in a stack that follows the CPU
// selected in the dialog; the first node's editor shows until a CPU is selected. An editor's
// change() is the page's.
class TransitionSettingsEditorStack : public TransitionSettingsController
{
    Q_OBJECT

public slots:
    void onCPUSelected(const CPU* cpu) override;

protected:
    // By node id, so that a load or a save goes through the nodes in the topology's order, not in
    // the order the nodes happen to lie in memory.
    struct ByNodeId
    {
        bool operator()(const Node* a, const Node* b) const { return a->id < b->id; }
    };
    typedef std::map<const Node*, QWidget*, ByNodeId> Editors;
    typedef QWidget* (*NewEditor)(SystemAccessor* accessor, const Node* node, QWidget* parent);

    template <class Editor>
    static QWidget* newEditor(SystemAccessor* accessor, const Node* node, QWidget* parent)
    {
        return new Editor(accessor, node, parent);
    }

    explicit TransitionSettingsEditorStack(QWidget* parent);

    // The parent of every editor.
    QStackedWidget* stack() const { return m_stack; }
    // Enters the node's editor, made by the family's constructor in the topology's node order.
    void addEditor(const Node* node, QWidget* editor);
    // An editor for every node of the topology, in its order, each made with the stack as parent.
    void makeEditors(SystemAccessor* accessor, NewEditor newEditor);
    const Editors& editors() const { return m_editors; }
    // The editor in view; null on a page without editors.
    QWidget* shownEditor() const;
    // The nodes of the listed CPUs that have an editor, each once, in list order.
    std::vector<const Node*> nodesOf(const CPUTopology::CPUs& cpus) const;

private slots:
    void onChange();

private:
    QStackedWidget* m_stack;
    Editors m_editors;     // owned by the stack
};

#endif
