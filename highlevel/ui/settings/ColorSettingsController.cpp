#include "highlevel/ui/settings/ColorSettingsController.h"

#include "ui_ColorSettingsView.h"

#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/ColorSwatch.h"
#include "lowlevel/CPU.h"

#include <string>

namespace {

enum Row { ActiveRow, InactiveRow, DisabledRow, ErrorRow };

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
    m_active = new ColorSwatch(Qt::green, table);
    m_inactive = new ColorSwatch(Qt::white, table);
    m_disabled = new ColorSwatch(Qt::gray, table);
    m_error = new ColorSwatch(Qt::red, table);
    table->setCellWidget(ActiveRow, 0, m_active);
    table->setCellWidget(InactiveRow, 0, m_inactive);
    table->setCellWidget(DisabledRow, 0, m_disabled);
    table->setCellWidget(ErrorRow, 0, m_error);
    table->adjustSize();

    for (ColorSwatch* swatch : {m_active, m_inactive, m_disabled, m_error})
        connect(swatch, SIGNAL(colorChanged(QColor&)), this, SIGNAL(change()));

    copyFrom(this);
}

ColorSettingsController::~ColorSettingsController()
{
    delete m_ui;
}

void ColorSettingsController::copyFrom(const ColorSettingsController* source)
{
    colorKey(m_cpu, "activeColor").setValue<QColor>(source->m_active->color());
    colorKey(m_cpu, "inactiveColor").setValue<QColor>(source->m_inactive->color());
    colorKey(m_cpu, "disabledColor").setValue<QColor>(source->m_disabled->color());
    colorKey(m_cpu, "errorColor").setValue<QColor>(source->m_error->color());
}

void ColorSettingsController::reloadFromConfig()
{
    m_active->setColor(colorKey(m_cpu, "activeColor").getValue<QColor>());
    m_inactive->setColor(colorKey(m_cpu, "inactiveColor").getValue<QColor>());
    m_disabled->setColor(colorKey(m_cpu, "disabledColor").getValue<QColor>());
    m_error->setColor(colorKey(m_cpu, "errorColor").getValue<QColor>());
}
