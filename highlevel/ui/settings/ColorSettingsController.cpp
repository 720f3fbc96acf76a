#include "highlevel/ui/settings/ColorSettingsController.h"

#include "ui_ColorSettingsView.h"

#include "app/Configuration.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "lowlevel/CPU.h"

#include <string>

namespace {

enum Row { ActiveRow, InactiveRow, DisabledRow, ErrorRow };

const Qt::GlobalColor DEFAULT_ACTIVE = Qt::green;
const Qt::GlobalColor DEFAULT_INACTIVE = Qt::white;
const Qt::GlobalColor DEFAULT_DISABLED = Qt::gray;
const Qt::GlobalColor DEFAULT_ERROR = Qt::red;

Configuration& colorKey(const CPU* cpu, const char* name)
{
    return Configuration::instance()
        .child("cpuSettings")
        .child("colors")
        .child("CPU" + std::to_string(cpu->apicId))
        .child(name);
}

} // namespace

ColorSettingsController::ColorSettingsController(const CPU* cpu, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::ColorSettingsView), m_cpu(cpu)
{
    m_ui->setupUi(this);
    QTableWidget* table = m_ui->m_colorTable;
    m_active = new ColorSwatch(DEFAULT_ACTIVE, table);
    m_inactive = new ColorSwatch(DEFAULT_INACTIVE, table);
    m_disabled = new ColorSwatch(DEFAULT_DISABLED, table);
    m_error = new ColorSwatch(DEFAULT_ERROR, table);
    table->setCellWidget(ActiveRow, 0, m_active);
    table->setCellWidget(InactiveRow, 0, m_inactive);
    table->setCellWidget(DisabledRow, 0, m_disabled);
    table->setCellWidget(ErrorRow, 0, m_error);
    table->adjustSize();

    reloadFromConfig();
    // Connected after the stored colours are shown: showing them is no change.
    for (ColorSwatch* swatch : {m_active, m_inactive, m_disabled, m_error})
        connect(swatch, SIGNAL(colorChanged(QColor&)), this, SIGNAL(change()));
}

ColorSettingsController::~ColorSettingsController()
{
    delete m_ui;
}

void ColorSettingsController::writeDefaults(const CPU* cpu)
{
    colorKey(cpu, "activeColor").setValue<QColor>(QColor(DEFAULT_ACTIVE));
    colorKey(cpu, "inactiveColor").setValue<QColor>(QColor(DEFAULT_INACTIVE));
    colorKey(cpu, "disabledColor").setValue<QColor>(QColor(DEFAULT_DISABLED));
    colorKey(cpu, "errorColor").setValue<QColor>(QColor(DEFAULT_ERROR));
}

void ColorSettingsController::storeFor(const CPU* cpu) const
{
    colorKey(cpu, "activeColor").setValue<QColor>(m_active->color());
    colorKey(cpu, "inactiveColor").setValue<QColor>(m_inactive->color());
    colorKey(cpu, "disabledColor").setValue<QColor>(m_disabled->color());
    colorKey(cpu, "errorColor").setValue<QColor>(m_error->color());
}

void ColorSettingsController::reloadFromConfig()
{
    m_active->setColor(colorKey(m_cpu, "activeColor").getValue<QColor>());
    m_inactive->setColor(colorKey(m_cpu, "inactiveColor").getValue<QColor>());
    m_disabled->setColor(colorKey(m_cpu, "disabledColor").getValue<QColor>());
    m_error->setColor(colorKey(m_cpu, "errorColor").getValue<QColor>());
}
