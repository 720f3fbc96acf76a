#include "highlevel/ui/mainwindow/NBButtons.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "features/MiscFeature.h"
#include "features/NBPState.h"
#include "features/NBPStateOrderedSet.h"
#include "features/NBPStateTable.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/NBPStateButton.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NodeNBLabel.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"

#include <QGridLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <string>

namespace
{
const double VOLTAGE_SCALE = 10000.0;

QToolButton* makeToolButton(QWidget* container, const char* name, const char* icon)
{
    QToolButton* button = new QToolButton(container);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setText(QStringLiteral("..."));
    return button;
}

unsigned int node0Setting(const char* key)
{
    return Configuration::instance().child("NodeSetting").child("Node0").child(key).getValue<unsigned int>();
}

// Equal frequency and voltage, the voltage compared in units of 0.1 mV.
bool sameNBPState(const NBPState* a, const NBPState* b)
{
    return a->frequency() == b->frequency()
           && static_cast<long>(a->voltage() * VOLTAGE_SCALE) == static_cast<long>(b->voltage() * VOLTAGE_SCALE);
}
}

NBButtons::NBButtons(SystemAccessor* accessor, NodeNBTransitioner* nb, QWidget* parent)
    : QWidget(parent),
      m_accessor(accessor),
      m_parent(parent),
      m_maxLoops(0),
      m_label(new NodeNBLabel(parent)),
      m_container(new QWidget),
      m_nb(nb),
      m_grid(nullptr),
      m_syncOrder(0),
      m_executeAll(0),
      m_soloNBRuns(0),
      m_runningCores(0)
{
    setupButtons();
    connect(m_config, SIGNAL(clicked()), this, SLOT(onConfig()));
    if (canStep()) {
        m_messenger.reset(new EventMessenger<NBTransitionMessage>(this));
        m_nb->thread().setMessenger(m_messenger.get());
        connect(m_up, SIGNAL(clicked()), this, SLOT(onSoloUp()));
        connect(m_down, SIGNAL(clicked()), this, SLOT(onSoloDown()));
        connect(m_run, SIGNAL(toggled(bool)), this, SLOT(onRunToggled(bool)));
    } else {
        m_run->hide();
        m_up->hide();
        m_down->hide();
    }
}

// The owner stops the node's NB thread before it deletes the column, so the messenger is
// no longer used by then.
NBButtons::~NBButtons()
{
    if (m_messenger)
        m_nb->thread().setMessenger(nullptr);
    clearNBPStates();
    delete m_container.data();
    delete m_label.data();
}

void NBButtons::setupButtons()
{
    m_container->setObjectName(QStringLiteral("NBButtonsClass"));
    m_container->resize(25, 88);
    m_container->setWindowTitle(QStringLiteral("NBButtons"));
    vboxLayout = new QVBoxLayout(m_container);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(0);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    m_config = makeToolButton(m_container, "m_config", ":/Vantrel/highlevel/ui/images/Gear_small.png");
    m_up = makeToolButton(m_container, "m_up", ":/Vantrel/highlevel/ui/images/NextUp_small.png");
    m_down = makeToolButton(m_container, "m_down", ":/Vantrel/highlevel/ui/images/NextDown_small.png");
    m_run = makeToolButton(m_container, "m_run", ":/Vantrel/highlevel/ui/images/Execute_small.png");
    m_run->setCheckable(true);
    vboxLayout->addWidget(m_config);
    vboxLayout->addWidget(m_up);
    vboxLayout->addWidget(m_down);
    vboxLayout->addWidget(m_run);
}

// The process-wide instance; the column does not own it.
bool NBButtons::canStep() const
{
    if (!m_accessor)
        return false;
    MiscFeature* feature = FamilyFactory<MiscFeature, SystemAccessor>::createForSystem(*m_accessor, *m_accessor);
    return feature && feature->canStepNBPStates();
}

bool NBButtons::runsWithCores() const
{
    return (m_syncOrder == 0 && m_executeAll == 1) || m_syncOrder == 1;
}

void NBButtons::addToLayout(NBPStateLabelsController* labels, QGridLayout* grid, int row, int column)
{
    m_grid = grid;
    grid->addWidget(m_label, row, column);
    m_label->show();
    const bool stepping = canStep();
    NBPStateOrderedSet* ordered = m_nb->orderedSet();
    NBPStateTable* table = m_nb->table();
    int i = 0;
    for (NBPState* element : *ordered) {
        NBPState* entry = nullptr;
        for (NBPState* candidate : *table) {
            if (sameNBPState(candidate, element)) {
                entry = candidate;
                break;
            }
        }
        if (entry) {
            NBPStateButton* button = new NBPStateButton(entry, m_parent);
            grid->addWidget(button, row + 1 + i, column);
            button->show();
            if (stepping) {
                connect(button, SIGNAL(nbpstateClicked(NBPState*)), this, SLOT(onNBPStateClicked(NBPState*)));
                connect(this, SIGNAL(nbpstateFailed(NBPState*)), button, SLOT(nbpstateFailed(NBPState*)));
            }
            NBPStateLabelController* label = labels->label(i);
            connect(button, SIGNAL(mouseEntered()), label, SLOT(highlight()));
            connect(button, SIGNAL(mouseLeft()), label, SLOT(unhighlight()));
            connect(this, SIGNAL(currentNBPStateChanged(NBPState*)), button, SLOT(currentNBPStateChanged(NBPState*)));
            m_buttons.append(button);
        } else {
            QSpacerItem* spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
            grid->addItem(spacer, row + 1 + i, column, 1, 1);
            m_spacers.append(spacer);
        }
        ++i;
    }
    m_label->setNode(m_nb->node());
    grid->addWidget(m_container, row + 1 + i, column);
    m_container->show();
}

void NBButtons::clearNBPStates()
{
    for (NBPStateButton* button : m_buttons) {
        disconnect(this, SIGNAL(currentNBPStateChanged(NBPState*)), button, SLOT(currentNBPStateChanged(NBPState*)));
        disconnect(this, SIGNAL(nbpstateFailed(NBPState*)), button, SLOT(nbpstateFailed(NBPState*)));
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

void NBButtons::onNBPStateClicked(NBPState* pstate)
{
    MessageBoxes::guarded(m_parent, [this, pstate] {
        logDebug << L"NBPState clicked" << std::flush;
        if (!m_nb->transitionTo(pstate))
            emit nbpstateFailed(pstate);
        update();
    });
}

void NBButtons::step(bool up)
{
    NBPState* target = up ? m_nb->nextUp() : m_nb->nextDown();
    if (!target)
        return;
    if (!m_nb->transitionTo(target))
        emit nbpstateFailed(target);
    update();
}

void NBButtons::onSoloUp()
{
    MessageBoxes::guarded(m_parent, [this] { step(true); });
}

void NBButtons::onSoloDown()
{
    MessageBoxes::guarded(m_parent, [this] { step(false); });
}

void NBButtons::onUp()
{
    if (m_syncOrder == 0 && m_executeAll == 1)
        onSoloUp();
}

void NBButtons::onDown()
{
    if (m_syncOrder == 0 && m_executeAll == 1)
        onSoloDown();
}

// The node's holder is refilled by its NB thread and by node 0's follower, so only a copy is
// shown; a refresh never waits for a transition in progress (it keeps what it showed).
void NBButtons::update()
{
    MessageBoxes::guarded(m_parent, [this] {
        std::unique_ptr<NBPState> copy;
        {
            std::unique_lock<std::recursive_mutex> lock(m_nb->mutex(), std::try_to_lock);
            if (!lock.owns_lock())
                return;
            NBPState* current = m_nb->current();
            if (current)
                copy.reset(static_cast<NBPState*>(current->clone()));
        }
        if (copy)
            emit currentNBPStateChanged(copy.get());
    });
}

void NBButtons::customEvent(QEvent* event)
{
    const NBTransitionMessage* message = EventMessenger<NBTransitionMessage>::messageOf(event);
    if (!message)
        return;
    // A loop report changes nothing: the column counts no loops.
    if (message->kind == NBTransitionMessage::TRANSITION_RESULT && !message->ok)
        emit nbpstateFailed(message->pstate);
}

void NBButtons::onConfig()
{
    MessageBoxes::guarded(m_parent, [this] {
        const Node* node = m_nb->node();
        if (node)
            emit showConfigNode(*node);
    });
}

void NBButtons::onRunToggled(bool checked)
{
    MessageBoxes::guarded(m_parent, [this, checked] {
        if (checked) {
            std::string refusal = m_nb->startRefusal();
            if (refusal.empty()) {
                m_nb->thread().setLogging(false);
                if (!m_nb->start(nullptr))
                    refusal = "The transition test cannot start: the NB thread did not start.";
            }
            if (!refusal.empty()) {
                // A node that cannot run leaves its button released; nothing started.
                QSignalBlocker blocker(m_run);
                m_run->setChecked(false);
                MessageBoxes::warning(m_parent, QStringLiteral("Vantrel Warning"), QString::fromStdString(refusal));
                return;
            }
            m_run->setIcon(QIcon(QStringLiteral(":Vantrel/highlevel/ui/images/Stop_small.png")));
            if (runsWithCores())
                emit runStarted();
            else
                emit solorunStarted();
        } else {
            m_nb->thread().stopAndWait();
            m_run->setIcon(QIcon(QStringLiteral(":Vantrel/highlevel/ui/images/Execute_small.png")));
            if (runsWithCores())
                emit runStopped();
            else
                emit solorunStopped();
        }
    });
}

void NBButtons::onStop()
{
    if (runsWithCores() && m_run->isChecked())
        m_run->setChecked(false);
}

void NBButtons::onstopNB()
{
    m_run->setChecked(false);
}

void NBButtons::onRunAllToggled(bool running)
{
    if (!runsWithCores())
        return;
    m_run->setEnabled(!running);
    m_up->setEnabled(!running);
    m_down->setEnabled(!running);
}

void NBButtons::onConfigChanged()
{
    MessageBoxes::guarded(m_parent, [this] {
        m_syncOrder = node0Setting("SyncOrder");
        m_executeAll = node0Setting("ExecuteAll");
    });
}

void NBButtons::updateConfigButton()
{
    m_config->setEnabled(m_runningCores == 0 && m_soloNBRuns == 0);
}

void NBButtons::onCoresStarted(int)
{
    ++m_runningCores;
    updateConfigButton();
}

void NBButtons::onCoresStopped(int)
{
    m_runningCores = std::max(0, m_runningCores - 1);
    updateConfigButton();
}

void NBButtons::onSoloNBStarted()
{
    ++m_soloNBRuns;
    updateConfigButton();
}

void NBButtons::onSoloNBStopped()
{
    m_soloNBRuns = std::max(0, m_soloNBRuns - 1);
    updateConfigButton();
}
