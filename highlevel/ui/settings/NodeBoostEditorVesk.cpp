#include "highlevel/ui/settings/NodeBoostEditorVesk.h"

#include "ui_NodeBoostEditorVesk.h"

#include "features/CPUBoostSettingsVesk.h"
#include "highlevel/ui/settings/NumberCombo.h"

namespace {

// The BoostSrc values the combo offers, by item index.
const unsigned int BOOST_SRC_BY_ITEM[] = {0, 3};

} // namespace

NodeBoostEditorVesk::NodeBoostEditorVesk(QWidget* parent, CPUBoostSettings* model)
    : QWidget(parent), m_model(dynamic_cast<CPUBoostSettingsVesk*>(model)),
      m_ui(new Ui::NodeBoostEditorVeskClass)
{
    m_ui->setupUi(this);
    m_ui->m_BoostLockCheck->hide();
    loadFromModel();
}

NodeBoostEditorVesk::~NodeBoostEditorVesk()
{
    delete m_ui;
}

void NodeBoostEditorVesk::loadFromModel()
{
    m_model->readNodeBoost();
    // After a read the requested lock is the lock in force.
    m_ui->m_BoostLockCheck->setChecked(m_model->requestedBoostLock());
    showNumBoostStates();
    showBoostSrc();
    m_ui->m_BoostLockCheck->hide();
    m_ui->m_BoostSrcCmb->setEnabled(true);
    if (!m_model->numBoostStatesRead(0)) {
        NumberCombo::showUnread(m_ui->m_NumBoostStatesCmb);
        NumberCombo::showUnread(m_ui->m_BoostSrcCmb);
    }
}

void NodeBoostEditorVesk::showNumBoostStates()
{
    QComboBox* combo = m_ui->m_NumBoostStatesCmb;
    combo->setEnabled(!m_ui->m_BoostLockCheck->isChecked());
    combo->clear();
    combo->addItem(QStringLiteral("0"));
    combo->addItem(QStringLiteral("1"));
    combo->setCurrentIndex(
        combo->findText(QString::number(m_model->requestedNumBoostStates()), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// BoostSrc 1 and 2 have no item: the combo is then left without a current item.
void NodeBoostEditorVesk::showBoostSrc()
{
    QComboBox* combo = m_ui->m_BoostSrcCmb;
    combo->clear();
    combo->addItem(QStringLiteral("0 (Boosting Disabled)"));
    combo->addItem(QStringLiteral("3 (Boosting enabled)"));
    combo->setCurrentIndex(combo->findText(QString::number(m_model->boostSrc()), Qt::MatchStartsWith));
}

// An unread D18F4x15C shows no value, so there is nothing the user chose for it.
void NodeBoostEditorVesk::saveToModel()
{
    if (!m_model->numBoostStatesRead(0))
        return;
    m_model->setBoostLock(m_ui->m_BoostLockCheck->isChecked());
    bool ok = false;
    const unsigned int numBoostStates = m_ui->m_NumBoostStatesCmb->currentText().toUInt(&ok, 10);
    m_model->setNumBoostStates(ok ? numBoostStates : 0);
    // Without a current item the register holds a BoostSrc the combo does not offer: the
    // model keeps the value read, so a save never rewrites what the user did not choose.
    const int item = m_ui->m_BoostSrcCmb->currentIndex();
    if (item >= 0 && item < 2)
        m_model->setBoostSrc(BOOST_SRC_BY_ITEM[item]);
}

void NodeBoostEditorVesk::setLocked(bool locked)
{
    m_ui->m_NumBoostStatesCmb->setEnabled(!locked);
}

void NodeBoostEditorVesk::on_m_BoostLockCheck_stateChanged(int state)
{
    m_model->setBoostLock(state != 0);
    setLocked(state != 0);
}
