/*
 * Builds and refreshes one memory column of the main window's grid. addToLayout() places the node
 * label, the P-state buttons and the tool buttons below each other, and connects each button to
 * the row label of the same index. update() then sends the current P-state to the buttons by
 * signal, and each one decides for itself whether it is the current one. Step and run buttons are
 * created but hidden, so the configure button is the only tool the user sees.
 */
#include "highlevel/ui/mainwindow/MemoryButtons.h"

#include "features/MemoryPState.h"
#include "features/MemoryPStateTable.h"
#include "features/SameMemoryPState.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/ColumnToolButtons.h"
#include "highlevel/ui/mainwindow/MemoryPStateButton.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NodeMemoryLabel.h"
#include "lowlevel/Node.h"
#include "transition/MemoryPStateOrderedSet.h"
#include "transition/NodeMemoryTransitioner.h"

#include <QGridLayout>
#include <QToolButton>

MemoryButtons::MemoryButtons(SystemAccessor* accessor, NodeMemoryTransitioner* memory, QWidget* parent)
    : QWidget(parent),
      m_accessor(accessor),
      m_parent(parent),
      m_label(new NodeMemoryLabel(parent)),
      m_container(new QWidget),
      m_memory(memory)
{
    // Has to come first: it fills the button pointers that the lines below use.
    setupButtons();
    connect(m_config, SIGNAL(clicked()), this, SLOT(onConfig()));
    m_up->hide();
    m_down->hide();
    m_run->hide();
}

MemoryButtons::~MemoryButtons()
{
    // The cells are cleared while label and container still exist, because clear() is handed both.
    clearMemoryPStates();
    // Both are held by QPointer, which turns null if Qt has already deleted the widget with its
    // parent; deleting null does nothing.
    delete m_container.data();
    delete m_label.data();
}

void MemoryButtons::setupButtons()
{
    const ColumnToolButtons tools(m_container, {"MemoryButtonsClass", "MemoryButtons", 45, 134, "verticalLayout", 6,
                                                11, "...", true});
    m_config = tools.config();
    m_up = tools.up();
    m_down = tools.down();
    m_run = tools.run();
}

void MemoryButtons::addToLayout(MemoryPStateLabelsController* labels, QGridLayout* grid, int row, int column)
{
    // The label takes the given row and the buttons start one below it. The label column must be
    // filled before this call, since every new button is connected to labels->label(i).
    grid->addWidget(m_label, row, column);
    m_label->show();
    const int rows = m_cells.place(grid, row + 1, column, *m_memory->orderedSet(), *m_memory->table(),
                                   SameMemoryPState::same, [this, labels](MemoryPState* entry, int i) {
                                       MemoryPStateButton* button = new MemoryPStateButton(entry, m_parent);
                                       MemoryPStateLabelController* label = labels->label(i);
                                       connect(button, SIGNAL(mouseEntered()), label, SLOT(highlight()));
                                       connect(button, SIGNAL(mouseLeft()), label, SLOT(unhighlight()));
                                       connect(this, SIGNAL(currentMemoryPStateChanged(MemoryPState*)), button,
                                               SLOT(currentMemoryPStateChanged(MemoryPState*)));
                                       return button;
                                   });
    m_label->setNode(m_memory->node());
    // The tool buttons go under the last P-state: with row 0 and 3 rows of cells, the cells fill
    // rows 1 to 3 and the container lands in row 4.
    grid->addWidget(m_container, row + 1 + rows, column);
    m_container->show();
}

void MemoryButtons::clearMemoryPStates()
{
    m_cells.clear(m_label, m_container);
}

void MemoryButtons::update()
{
    MessageBoxes::guarded(m_parent, [this] {
        MemoryPState* current = m_memory->current();
        // Without a current P-state nothing is sent, so the buttons keep the colours they had.
        if (current)
            emit currentMemoryPStateChanged(current);
    });
}

void MemoryButtons::onRunLockChanged(bool locked)
{
    m_config->setEnabled(!locked);
}

void MemoryButtons::onConfig()
{
    MessageBoxes::guarded(m_parent, [this] {
        const Node* node = m_memory->node();
        if (node)
            emit showConfigNode(*node);
    });
}

void MemoryButtons::onConfigChanged()
{
}
