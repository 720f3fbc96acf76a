/*
 * Turns clicks in one core's column into P-state transitions and runs, and shows what comes back.
 * A click goes to the CoreTransitioner, after which update() fetches the current state and sends
 * it through currentPStateChanged to the label and the P-state buttons. Results of the worker
 * thread travel the other way: customEvent unpacks a posted message and handleMessage turns it
 * into a signal. Two counters of running work, fed by the started and stopped slots, decide when
 * the configure button is enabled.
 */
#include "highlevel/ui/mainwindow/CoreController.h"

#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/ColumnToolButtons.h"
#include "highlevel/ui/mainwindow/CoreLabel.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/HTInfo.h"
#include "lowlevel/Node.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateOrderedSet.h"
#include "transition/SamePState.h"

#include <QGridLayout>
#include <QToolButton>

#include <mutex>

namespace
{
// The largest size a form gives a widget.
const int FORM_MAXIMUM_SIZE = 32767;

QWidget* dialogParent(QObject* object)
{
    // The constructor takes a QWidget as parent, so the cast gives that widget back for use as the
    // parent of message boxes.
    return qobject_cast<QWidget*>(object->parent());
}
}

CoreController::CoreController(CoreTransitioner* core, HTInfo* htInfo, QWidget* parent)
    : QObject(parent),
      m_parent(parent),
      m_maxLoops(0),
      m_label(new CoreLabel(parent)),
      m_container(new QWidget),
      m_core(core),
      m_htInfo(htInfo),
      m_runningCores(0),
      m_soloNBRuns(0),
      m_messenger(new EventMessenger<TransitionMessage>(this))
{
    // The label takes the two-argument overload, which carries the link frequency; the P-state
    // buttons take the one-argument overload in newButton().
    connect(this, SIGNAL(currentPStateChanged(CorePState*,int)), m_label,
            SLOT(currentPStateChanged(CorePState*,int)));
    // Must precede the connects below, because it assigns the four tool button pointers, which the
    // initializer list leaves unset.
    setupButtons();
    // The thread gets a raw pointer only; m_messenger keeps ownership, so it must outlive the
    // thread's use of it.
    m_core->thread().setMessenger(m_messenger.get());
    connect(m_config, SIGNAL(clicked()), this, SLOT(onConfig()));
    connect(m_up, SIGNAL(clicked()), this, SLOT(onUp()));
    connect(m_down, SIGNAL(clicked()), this, SLOT(onDown()));
    connect(m_run, SIGNAL(toggled(bool)), this, SLOT(onRunToggled(bool)));
}

// The core transitioner (and with it the thread that used the messenger) is owned by the
// system transitioner and is gone or stopped by now; only the widgets are left to free.
CoreController::~CoreController()
{
    // Goes first because clearing the cells still uses the label and the container. Both are
    // QPointers, so if the frame has already deleted them, the deletes below act on null and do
    // nothing.
    clearPStates();
    delete m_container;
    delete m_label;
}

void CoreController::setupButtons()
{
    const ColumnToolButtons tools(m_container, {"CoreButtons", "Form2", 24, 88, "vboxLayout", 0, 0, nullptr, false});
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_config = tools.config();
    m_up = tools.up();
    m_down = tools.down();
    m_run = tools.run();
    for (QToolButton* button : {m_config, m_up, m_down, m_run})
        button->setMaximumSize(FORM_MAXIMUM_SIZE, FORM_MAXIMUM_SIZE);
    m_config->setFont(QFont());
    m_run->setToolTip(QStringLiteral("Execution"));
}

// Rows are counted from startRow. With startRow 0 and five ordered states, the label is in row 1,
// the P-state buttons start at row 3, the tool buttons are in row 9 and 10 is returned.
int CoreController::addToLayout(PStateLabelsController* labels, QGridLayout* grid, int startRow, int column)
{
    grid->addWidget(m_label, startRow + 1, column);
    m_label->show();
    PStateOrderedSet* ordered = m_core->orderedSet();
    // The index pairs each button with the row label of the same position, so that hovering over
    // the button highlights that label.
    m_cells.place(grid, startRow + 3, column, *ordered, m_core->pstateTable()->pstates, SamePState::same,
                  [this, labels](CorePState* entry, int i) { return newButton(entry, labels->label(i)); });
    const std::vector<const CPU*>* cpus = m_core->cpus();
    if (cpus)
        m_label->setCPUs(*cpus);
    int rows = static_cast<int>(ordered->size());
    grid->addWidget(m_container, startRow + rows + 4, column);
    m_container->show();
    return startRow + rows + 5;
}

PStateButton* CoreController::newButton(CorePState* entry, PStateLabelController* label)
{
    PStateButton* button = new PStateButton(entry, m_parent);
    connect(button, SIGNAL(pstateClicked(CorePState*)), this, SLOT(onPStateClicked(CorePState*)));
    // These string-based connects are resolved at run time: a renamed signal or slot still
    // compiles, and then the connection is merely missing.
    connect(button, SIGNAL(mouseEntered()), label, SLOT(highlight()));
    connect(button, SIGNAL(mouseLeft()), label, SLOT(unhighlight()));
    connect(this, SIGNAL(currentPStateChanged(CorePState*)), button, SLOT(currentPStateChanged(CorePState*)));
    connect(this, SIGNAL(pstateFailed(CorePState*)), button, SLOT(pstateFailed(CorePState*)));
    return button;
}

// The grid is replaced at every relayout; the cells forget it until the next placement.
void CoreController::clearPStates()
{
    m_cells.clear(m_label, m_container);
}

void CoreController::setMaxLoops(int loopCount)
{
    m_maxLoops = loopCount;
    // A target of 0 or below turns counting off. The thread learns only whether to count; the
    // target itself is compared in handleMessage().
    m_core->thread().setLoopCounting(loopCount > 0);
}

void CoreController::onPStateClicked(CorePState* pstate)
{
    MessageBoxes::guarded(dialogParent(this), [this, pstate] {
        logDebug << L"PState clicked" << std::flush;
        if (!m_core->transitionTo(pstate))
            emit pstateFailed(pstate);
        // Runs after a failed transition too, so the column goes back to showing the core's state
        // and not the one asked for.
        update();
    });
}

void CoreController::step(bool up)
{
    CorePState* target = up ? m_core->nextUp() : m_core->nextDown();
    // With no state to step to, the click ends here, with neither a failure signal nor a refresh.
    if (!target)
        return;
    if (!m_core->transitionTo(target))
        emit pstateFailed(target);
    update();
}

void CoreController::onUp()
{
    MessageBoxes::guarded(dialogParent(this), [this] { step(true); });
}

void CoreController::onDown()
{
    MessageBoxes::guarded(dialogParent(this), [this] { step(false); });
}

// The worker thread refills the core's current-state holder while it runs, so only a copy
// is shown; a refresh never waits for a running core (it then shows the state the core's
// last transition confirmed, or keeps what it showed).
void CoreController::update()
{
    MessageBoxes::guarded(dialogParent(this), [this] {
        // The state lives only until this lambda returns. Receivers get a bare pointer and must
        // copy what they want to keep, as CoreLabel does.
        std::unique_ptr<CorePState> current = m_core->currentWithoutWaiting();
        if (!current)
            return;
        emit currentPStateChanged(current.get());
        int htFrequency = 0;
        const std::vector<const CPU*>& cpus = current->cpus();
        // The frequency stays 0 when there is no HTInfo, the state lists no CPU or its first CPU
        // has no node.
        if (m_htInfo && !cpus.empty() && cpus.front()->node)
            htFrequency = static_cast<int>(m_htInfo->maxLinkFrequency(cpus.front()->node->id));
        emit currentPStateChanged(current.get(), htFrequency);
    });
}

void CoreController::customEvent(QEvent* event)
{
    const TransitionMessage* message = EventMessenger<TransitionMessage>::messageOf(event);
    if (!message)
        return;
    // The message lies inside the event, which Qt deletes after delivery, so it must be handled
    // before this method returns and never be queued.
    MessageBoxes::guarded(dialogParent(this), [this, message] { handleMessage(*message); });
}

void CoreController::handleMessage(const TransitionMessage& message)
{
    if (message.kind == TransitionMessage::TRANSITION_RESULT) {
        if (!message.ok)
            emit pstateFailed(message.pstate);
    } else if (message.kind == TransitionMessage::LOOP_COUNT) {
        // Equality makes the signal fire for the one count that reaches the target: with a target
        // of 100, a count of 99 or 101 does nothing.
        if (m_maxLoops > 0 && message.count == m_maxLoops)
            emit finishedLooping();
    }
}

void CoreController::onConfig()
{
    MessageBoxes::guarded(dialogParent(this), [this] {
        const std::vector<const CPU*>* cpus = m_core->cpus();
        if (cpus && !cpus->empty())
            emit showConfigCPU(*cpus->front());
    });
}

void CoreController::onRunToggled(bool checked)
{
    MessageBoxes::guarded(dialogParent(this), [this, checked] {
        if (checked) {
            // An empty refusal means the core may start. A failed start fills the same string, so
            // both cases share the warning below.
            std::string refusal = m_core->startRefusal();
            if (refusal.empty()) {
                m_core->thread().setLogging(false);
                if (!m_core->start(nullptr))
                    refusal = "The transition test cannot start: the thread of the core did not start.";
            }
            if (!refusal.empty()) {
                // A core that cannot run leaves its button released; nothing started.
                QSignalBlocker blocker(m_run);
                // Without the blocker this would re-enter the slot with false, stop the thread and
                // emit a runStopped that no runStarted came before.
                m_run->setChecked(false);
                MessageBoxes::warning(dialogParent(this), QStringLiteral("Vantrel Warning"),
                                      QString::fromStdString(refusal));
                return;
            }
            m_run->setIcon(ColumnToolButtons::runIcon(true));
            emit runStarted();
        } else {
            m_core->thread().stopAndWait();
            m_run->setIcon(ColumnToolButtons::runIcon(false));
            // Emitted only once stopAndWait() has returned, so receivers don't count the core as
            // stopped too early.
            emit runStopped();
        }
    });
}

void CoreController::onStop()
{
    // Releasing the button emits toggled(false), and onRunToggled() then does the actual stopping.
    if (m_run->isChecked())
        m_run->setChecked(false);
}

void CoreController::onRunAllToggled(bool running)
{
    // The configure button is left out on purpose of this switch: its state follows the run
    // counters alone.
    m_run->setEnabled(!running);
    m_up->setEnabled(!running);
    m_down->setEnabled(!running);
}

void CoreController::onConfigChanged()
{
    MessageBoxes::guarded(dialogParent(this), [this] {
        for (PStateButton* button : m_cells.buttons())
            button->refreshColors();
    });
}

void CoreController::updateConfigButton()
{
    // Both counters must be back at 0. After two cores start and one stops, m_runningCores is 1
    // and the button stays disabled.
    m_config->setEnabled(m_runningCores == 0 && m_soloNBRuns == 0);
}

void CoreController::onCoresStarted(int)
{
    // Each call counts as one start, whatever number the signal carries.
    ++m_runningCores;
    m_config->setEnabled(false);
}

void CoreController::onCoresStopped(int)
{
    // Must pair with an earlier onCoresStarted(): an extra call would take the counter below 0,
    // and the test for 0 would then keep the button disabled.
    --m_runningCores;
    updateConfigButton();
}

void CoreController::onSoloNBStarted()
{
    ++m_soloNBRuns;
    m_config->setEnabled(false);
}

void CoreController::onSoloNBStopped()
{
    // Needs the same pairing with onSoloNBStarted(); cores still running keep the button disabled.
    --m_soloNBRuns;
    updateConfigButton();
}
