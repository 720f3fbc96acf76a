/*
 * Shows one CPU's transition settings in a form and stores what the form holds. Values come in
 * from m_settings through showTaken and go out through storeFor, which writes the configuration
 * and leaves m_settings as it was. Only reloadFromConfig makes m_settings take the stored values.
 */
#include "highlevel/ui/settings/PerCPUTransitionController.h"

#include "ui_PerCPUTransitionView.h"

#include "highlevel/ui/settings/PerCPUTransitionSettings.h"

PerCPUTransitionController::PerCPUTransitionController(PerCPUTransitionSettings* settings, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::PerCPUTransitionView), m_settings(settings)
{
    m_ui->setupUi(this);
    showTaken();
    // Connected after the taken values are shown: showing them is no change.
    connect(m_ui->m_transitionOrder, &QComboBox::textActivated, this,
            &PerCPUTransitionController::onOrderActivated);
    connect(m_ui->m_customOrder, SIGNAL(textChanged(QString)), this, SIGNAL(change()));
    // activated comes from the user's choice alone, while textChanged and valueChanged also fire
    // when showTaken sets a different value, so a reload can emit change.
    connect(m_ui->m_transitionOrder, SIGNAL(activated(int)), this, SIGNAL(change()));
    connect(m_ui->m_delay, SIGNAL(valueChanged(int)), this, SIGNAL(change()));
}

PerCPUTransitionController::~PerCPUTransitionController()
{
    delete m_ui;
}

void PerCPUTransitionController::storeFor(const CPU* cpu) const
{
    PerCPUTransitionSettings::store(cpu, orderText(), m_ui->m_delay->value(), customOrderText());
}

QString PerCPUTransitionController::orderText() const
{
    return m_ui->m_transitionOrder->currentText();
}

QString PerCPUTransitionController::customOrderText() const
{
    return m_ui->m_customOrder->text();
}

void PerCPUTransitionController::reloadFromConfig()
{
    m_settings->takeStoredValues();
    showTaken();
}

void PerCPUTransitionController::showTaken()
{
    m_ui->m_transitionOrder->setCurrentIndex(
        m_ui->m_transitionOrder->findText(m_settings->order(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_ui->m_delay->setValue(m_settings->delay());
    m_ui->m_customOrder->setText(m_settings->customOrder());
    // setCurrentIndex emits no textActivated, so the custom order's widgets are brought in line by
    // a direct call.
    onOrderActivated(orderText());
}

void PerCPUTransitionController::onOrderActivated(const QString& order)
{
    // The text must match the spelling in PerCPUTransitionSettings::orders().
    const bool custom = order == QLatin1String("Custom");
    m_ui->m_customOrderLabel->setEnabled(custom);
    m_ui->m_customOrder->setEnabled(custom);
}
