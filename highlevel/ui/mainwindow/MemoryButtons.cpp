#include "highlevel/ui/mainwindow/MemoryButtons.h"

#include "features/MemoryPState.h"
#include "features/MemoryPStateOrderedSet.h"
#include "features/MemoryPStateTable.h"
#include "features/NodeMemoryTransitioner.h"
#include "features/SameMemoryPState.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/MemoryPStateButton.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NodeMemoryLabel.h"
#include "lowlevel/Node.h"

#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
QToolButton* makeToolButton(QWidget* container, const char* name, const char* icon)
{
    QToolButton* button = new QToolButton(container);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setText(QStringLiteral("..."));
    return button;
}
}

MemoryButtons::MemoryButtons(SystemAccessor* accessor, NodeMemoryTransitioner* memory, QWidget* parent)
    : QWidget(parent),
      m_accessor(accessor),
      m_parent(parent),
      m_label(new NodeMemoryLabel(parent)),
      m_container(new QWidget),
      m_memory(memory),
      m_grid(nullptr)
{
    setupButtons();
    connect(m_config, SIGNAL(clicked()), this, SLOT(onConfig()));
    m_up->hide();
    m_down->hide();
    m_run->hide();
}

MemoryButtons::~MemoryButtons()
{
    clearMemoryPStates();
    delete m_container.data();
    delete m_label.data();
}

void MemoryButtons::setupButtons()
{
    m_container->setObjectName(QStringLiteral("MemoryButtonsClass"));
    m_container->resize(45, 134);
    m_container->setWindowTitle(QStringLiteral("MemoryButtons"));
    verticalLayout = new QVBoxLayout(m_container);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    m_config = makeToolButton(m_container, "m_config", ":/Vantrel/highlevel/ui/images/Gear_small.png");
    m_up = makeToolButton(m_container, "m_up", ":/Vantrel/highlevel/ui/images/NextUp_small.png");
    m_down = makeToolButton(m_container, "m_down", ":/Vantrel/highlevel/ui/images/NextDown_small.png");
    m_run = makeToolButton(m_container, "m_run", ":/Vantrel/highlevel/ui/images/Execute_small.png");
    m_run->setCheckable(true);
    verticalLayout->addWidget(m_config);
    verticalLayout->addWidget(m_up);
    verticalLayout->addWidget(m_down);
    verticalLayout->addWidget(m_run);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void MemoryButtons::addToLayout(MemoryPStateLabelsController* labels, QGridLayout* grid, int row, int column)
{
    m_grid = grid;
    grid->addWidget(m_label, row, column);
    m_label->show();
    MemoryPStateOrderedSet* ordered = m_memory->orderedSet();
    MemoryPStateTable* table = m_memory->table();
    int i = 0;
    for (MemoryPState* element : *ordered) {
        MemoryPState* entry = nullptr;
        for (MemoryPState* candidate : *table) {
            if (SameMemoryPState::same(candidate, element)) {
                entry = candidate;
                break;
            }
        }
        if (entry) {
            MemoryPStateButton* button = new MemoryPStateButton(entry, m_parent);
            grid->addWidget(button, row + 1 + i, column);
            button->show();
            MemoryPStateLabelController* label = labels->label(i);
            connect(button, SIGNAL(mouseEntered()), label, SLOT(highlight()));
            connect(button, SIGNAL(mouseLeft()), label, SLOT(unhighlight()));
            connect(this, SIGNAL(currentMemoryPStateChanged(MemoryPState*)), button,
                    SLOT(currentMemoryPStateChanged(MemoryPState*)));
            m_buttons.append(button);
        } else {
            QSpacerItem* spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
            grid->addItem(spacer, row + 1 + i, column, 1, 1);
            m_spacers.append(spacer);
        }
        ++i;
    }
    m_label->setNode(m_memory->node());
    grid->addWidget(m_container, row + 1 + i, column);
    m_container->show();
}

void MemoryButtons::clearMemoryPStates()
{
    for (MemoryPStateButton* button : m_buttons) {
        disconnect(this, SIGNAL(currentMemoryPStateChanged(MemoryPState*)), button,
                   SLOT(currentMemoryPStateChanged(MemoryPState*)));
        button->hide();
        if (m_grid)
            m_grid->removeWidget(button);
        button->setParent(nullptr);
        delete button;
    }
    m_buttons.clear();
    for (QSpacerItem* spacer : m_spacers) {
        if (m_grid)
            m_grid->removeItem(spacer);
        delete spacer;
    }
    m_spacers.clear();
    if (m_grid) {
        m_grid->removeWidget(m_label);
        m_grid->removeWidget(m_container);
    }
    m_grid = nullptr;
}

void MemoryButtons::update()
{
    MessageBoxes::guarded(m_parent, [this] {
        MemoryPState* current = m_memory->current();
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
