/*
 * Runs one northbridge column of the main window: P-state buttons, single steps and the node's NB
 * transition test. Clicks and steps go straight to the node's transitioner, while the test runs in
 * its NB thread and reports back through a messenger as Qt events, which customEvent() handles.
 * Results and refreshes reach the P-state buttons as signals, and each button checks whether it is
 * meant. The run mode decides whether a run is announced as part of the cores' runs or as a solo
 * run. Counters of running cores and solo runs lock the configure button.
 */
#include "highlevel/ui/mainwindow/NBButtons.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "features/MiscFeature.h"
#include "features/NBPState.h"
#include "features/NBPStateTable.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/ColumnToolButtons.h"
#include "highlevel/ui/mainwindow/NBPStateButton.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NodeNBLabel.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"

#include <QGridLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <mutex>
#include <string>

namespace
{
const double VOLTAGE_SCALE = 10000.0;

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
      m_soloNBRuns(0),
      m_runningCores(0)
{
    // Fills the button pointers, so it must precede the connects and hides below.
    setupButtons();
    connect(m_config, SIGNAL(clicked()), this, SLOT(onConfig()));
    if (canStep()) {
        // The messenger delivers to this column, so it is created and installed before a click can
        // start the thread.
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
    // The messenger is destroyed with this object, so the thread's pointer to it is cleared first.
    if (m_messenger)
        m_nb->thread().setMessenger(nullptr);
    clearNBPStates();
    // A QPointer is null once Qt has deleted its widget, so neither widget is deleted twice.
    delete m_container.data();
    delete m_label.data();
}

void NBButtons::setupButtons()
{
    const ColumnToolButtons tools(m_container,
                                  {"NBButtonsClass", "NBButtons", 25, 88, "vboxLayout", 0, 0, "...", false});
    m_config = tools.config();
    m_up = tools.up();
    m_down = tools.down();
    m_run = tools.run();
}

// The process-wide instance; the column does not own it.
bool NBButtons::canStep() const
{
    // Without an accessor there is no feature to ask, and the column only displays.
    if (!m_accessor)
        return false;
    MiscFeature* feature = FamilyFactory<MiscFeature, SystemAccessor>::createForSystem(*m_accessor, *m_accessor);
    return feature && feature->canStepNBPStates();
}

void NBButtons::addToLayout(NBPStateLabelsController* labels, QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_label, row, column);
    m_label->show();
    // Asked once here and passed to every button, so the whole column is wired the same way.
    const bool stepping = canStep();
    // Cells start one row below the node label, and the returned row count places the tool
    // buttons: from row 0 with 4 cells, the container goes to row 5. The label column has to be
    // filled beforehand, since newButton() connects to the label at the same index.
    const int rows = m_cells.place(grid, row + 1, column, *m_nb->orderedSet(), *m_nb->table(), sameNBPState,
                                   [this, labels, stepping](NBPState* entry, int i) {
                                       return newButton(entry, labels->label(i), stepping);
                                   });
    m_label->setNode(m_nb->node());
    grid->addWidget(m_container, row + 1 + rows, column);
    m_container->show();
}

NBPStateButton* NBButtons::newButton(NBPState* entry, NBPStateLabelController* label, bool stepping)
{
    NBPStateButton* button = new NBPStateButton(entry, m_parent);
    // Where stepping is not possible a click reaches no slot of the column, so no transition is
    // tried and no failure can be shown.
    if (stepping) {
        connect(button, SIGNAL(nbpstateClicked(NBPState*)), this, SLOT(onNBPStateClicked(NBPState*)));
        connect(this, SIGNAL(nbpstateFailed(NBPState*)), button, SLOT(nbpstateFailed(NBPState*)));
    }
    connect(button, SIGNAL(mouseEntered()), label, SLOT(highlight()));
    connect(button, SIGNAL(mouseLeft()), label, SLOT(unhighlight()));
    connect(this, SIGNAL(currentNBPStateChanged(NBPState*)), button, SLOT(currentNBPStateChanged(NBPState*)));
    return button;
}

void NBButtons::clearNBPStates()
{
    m_cells.clear(m_label, m_container);
}

void NBButtons::onNBPStateClicked(NBPState* pstate)
{
    MessageBoxes::guarded(m_parent, [this, pstate] {
        logDebug << L"NBPState clicked" << std::flush;
        // A refused transition is reported to the buttons by signal; the refresh follows in either
        // case, so the column shows the state the node really has.
        if (!m_nb->transitionTo(pstate))
            emit nbpstateFailed(pstate);
        update();
    });
}

void NBButtons::step(bool up)
{
    NBPState* target = up ? m_nb->nextUp() : m_nb->nextDown();
    // No neighbour in that direction, so there is nothing to try or report.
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
    // Steps coming from outside the column count only when the mode ties the NB threads to the
    // cores; the column's own arrows call the solo slots directly and skip this test.
    if (m_mode.threadsRunWithCores())
        onSoloUp();
}

void NBButtons::onDown()
{
    if (m_mode.threadsRunWithCores())
        onSoloDown();
}

// The node's holder is refilled by its NB thread and by node 0's follower, so only a copy is
// shown; a refresh never waits for a transition in progress (it keeps what it showed).
void NBButtons::update()
{
    MessageBoxes::guarded(m_parent, [this] {
        // Declared outside the locked block so that the copy outlives the lock: the signal is sent
        // after the mutex is released, and slots cannot hold up the NB thread.
        std::unique_ptr<NBPState> copy;
        {
            std::unique_lock<std::recursive_mutex> lock(m_nb->mutex(), std::try_to_lock);
            if (!lock.owns_lock())
                return;
            NBPState* current = m_nb->current();
            if (current)
                copy.reset(static_cast<NBPState*>(current->clone()));
        }
        // The copy dies when this lambda ends, so receivers may use the pointer during the call
        // but must not keep it.
        if (copy)
            emit currentNBPStateChanged(copy.get());
    });
}

void NBButtons::customEvent(QEvent* event)
{
    // Null means the event is not one of the messenger's, and it is ignored.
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

// Reached through the button's toggled signal, so setChecked() elsewhere in this class starts or
// stops a run exactly as a click does.
void NBButtons::onRunToggled(bool checked)
{
    MessageBoxes::guarded(m_parent, [this, checked] {
        if (checked) {
            // An empty refusal means the run may start. A failed start fills the same string, so
            // both cases share the handling below.
            std::string refusal = m_nb->startRefusal();
            if (refusal.empty()) {
                m_nb->thread().setLogging(false);
                if (!m_nb->start(nullptr))
                    refusal = "The transition test cannot start: the NB thread did not start.";
            }
            if (!refusal.empty()) {
                // A node that cannot run leaves its button released; nothing started.
                QSignalBlocker blocker(m_run);
                // With signals blocked, releasing the button does not re-enter this slot with
                // false, which would stop the thread and announce the end of a run that never
                // began.
                m_run->setChecked(false);
                MessageBoxes::warning(m_parent, QStringLiteral("Vantrel Warning"), QString::fromStdString(refusal));
                return;
            }
            m_run->setIcon(ColumnToolButtons::runIcon(true));
            if (m_mode.columnRunsWithCores())
                emit runStarted();
            else
                emit solorunStarted();
        } else {
            // The icon changes and listeners are told only after this call has returned.
            m_nb->thread().stopAndWait();
            m_run->setIcon(ColumnToolButtons::runIcon(false));
            if (m_mode.columnRunsWithCores())
                emit runStopped();
            else
                emit solorunStopped();
        }
    });
}

void NBButtons::onStop()
{
    // Releasing the button fires toggled, and onRunToggled(false) does the actual stopping. Solo
    // runs are left alone.
    if (m_mode.columnRunsWithCores() && m_run->isChecked())
        m_run->setChecked(false);
}

void NBButtons::onstopNB()
{
    // Stops the run in any mode; if the button is already released, Qt sends no toggled signal and
    // nothing happens.
    m_run->setChecked(false);
}

void NBButtons::onRunAllToggled(bool running)
{
    if (!m_mode.columnRunsWithCores())
        return;
    // Manual control is blocked while all run together and given back afterwards. The configure
    // button is not touched here, as the run counters govern it.
    m_run->setEnabled(!running);
    m_up->setEnabled(!running);
    m_down->setEnabled(!running);
}

void NBButtons::onConfigChanged()
{
    MessageBoxes::guarded(m_parent, [this] {
        // The mode is a stored copy, so changed settings have no effect on this column until this
        // slot is called.
        m_mode = NBRunMode::current();
    });
}

void NBButtons::updateConfigButton()
{
    // Both counters must be zero: with two cores started and one stopped, m_runningCores is 1 and
    // the button stays grey.
    m_config->setEnabled(m_runningCores == 0 && m_soloNBRuns == 0);
}

void NBButtons::onCoresStarted(int)
{
    // Counts one per signal; the number the signal carries is not used.
    ++m_runningCores;
    updateConfigButton();
}

void NBButtons::onCoresStopped(int)
{
    // Held at zero, so a stop without a matching start cannot make the count negative and cancel
    // out the next start.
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
