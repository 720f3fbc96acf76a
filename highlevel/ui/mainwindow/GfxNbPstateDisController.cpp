/*
 * Mirrors a node's GfxNbPstateDis setting in a coloured button and passes the configured dwell
 * times to the model's thread. Each onUpdate() reads the status from the model, sets the colour
 * and brings the checked state into line. A flag shared with the toggled slot tells the row's own
 * toggles from the user's clicks.
 */
#include "highlevel/ui/mainwindow/GfxNbPstateDisController.h"

#include "ui_GfxNbPstateDisView.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "lowlevel/Node.h"
#include "transition/GfxNbPstateDisTransitionThread.h"

namespace {

Configuration& dwellKey(const Node* node, const char* name)
{
    // The settings are kept per node, selected by node ID, so each row reads its own dwell times.
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::GFX_NB_PSTATE_DIS)
        .indexById(unsigned(node->id))
        .child(name);
}

} // namespace

GfxNbPstateDisController::GfxNbPstateDisController(SystemAccessor* accessor, const Node* node, QWidget* parent)
    : AuxiliaryRow(parent),
      m_ui(new Ui::GfxNbPstateDisView),
      m_accessor(accessor),
      m_node(node),
      m_model(accessor, node),
      m_toggledByRow(false)
{
    m_ui->setupUi(this);
    connect(m_ui->m_gfxNbPstateDis, SIGNAL(toggled(bool)), this, SLOT(onGfxNbPstateDisToggled(bool)));
    connect(m_ui->m_startCycling, SIGNAL(toggled(bool)), this, SLOT(onCyclingToggled(bool)));
    // The cycling button comes with the form but is not shown in this row.
    m_ui->m_startCycling->hide();
}

GfxNbPstateDisController::~GfxNbPstateDisController()
{
    // Frees only the form's structure; the widgets it set up are children of this row, and Qt
    // deletes them with it.
    delete m_ui;
}

int GfxNbPstateDisController::count()
{
    return static_cast<int>(m_node->cpus.size());
}

QString GfxNbPstateDisController::label()
{
    return QStringLiteral("GfxNbPstateDis:");
}

GfxNbPstateDisButton* GfxNbPstateDisController::button() const
{
    return m_ui->m_gfxNbPstateDis;
}

void GfxNbPstateDisController::onUpdate()
{
    const int status = m_model.status();
    QColor color;
    // Both set states count as checked and differ only in colour; the clear state alone unchecks
    // the button.
    bool checked = true;
    switch (status) {
    case GfxNbPstateDisModel::STATUS_SET:
        color = Qt::green;
        break;
    case GfxNbPstateDisModel::STATUS_SET_BIT22:
        color = Qt::red;
        break;
    case GfxNbPstateDisModel::STATUS_CLEAR:
        color = Qt::white;
        checked = false;
        break;
    default:
        // An unreadable setting leaves the button as it was.
        return;
    }
    m_ui->m_gfxNbPstateDis->setColor(color);
    // The flag is raised only when a toggle really follows. Raised without one, it would stay true
    // and make the next click look like the row's own.
    if (m_ui->m_gfxNbPstateDis->isChecked() != checked) {
        m_toggledByRow = true;
        m_ui->m_gfxNbPstateDis->toggle();
    }
}

void GfxNbPstateDisController::onExecuteAll()
{
}

void GfxNbPstateDisController::onStopAll()
{
}

void GfxNbPstateDisController::onConfigChanged()
{
    MessageBoxes::guarded(this, [this] {
        logDebug << L"GfxNbPstateDisController Config changed" << std::flush;
        m_model.thread().setSetFor(dwellKey(m_node, ConfigKeys::SET_FOR).getValue<int>());
        m_model.thread().setClearFor(dwellKey(m_node, ConfigKeys::CLEAR_FOR).getValue<int>());
    });
}

void GfxNbPstateDisController::onGfxNbPstateDisToggled(bool)
{
    // toggle() emits its signal before it returns, so the flag is already lowered again when
    // onUpdate() ends.
    if (m_toggledByRow)
        m_toggledByRow = false;
}

void GfxNbPstateDisController::onCyclingToggled(bool)
{
}
