/*
 * Shows one CPU's state colours as swatches in a table and moves them between the swatches and the
 * configuration. colorKey() gives the loading and storing methods the same path, chosen by APIC
 * ID. reloadFromConfig() fills the swatches from the page's own CPU, while storeFor() writes them
 * to the keys of the CPU it is given. A colour change reported by a swatch is passed on as
 * change(), and this class does not store it until storeFor() is called.
 */
#include "highlevel/ui/settings/ColorSettingsController.h"

#include "ui_ColorSettingsView.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "lowlevel/CPU.h"

#include <string>

namespace {

// The values are used as table row numbers, with disabled at 2 and error at 3, so their order must
// follow the rows of the form.
enum Row { ActiveRow, InactiveRow, DisabledRow, ErrorRow };

const Qt::GlobalColor DEFAULT_ACTIVE = Qt::green;
const Qt::GlobalColor DEFAULT_INACTIVE = Qt::white;
const Qt::GlobalColor DEFAULT_DISABLED = Qt::gray;
const Qt::GlobalColor DEFAULT_ERROR = Qt::red;

Configuration& colorKey(const CPU* cpu, const char* name)
{
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::COLORS)
        .child(ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId))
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
    // The table takes ownership of a widget set into a cell.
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
    // Frees only the struct of pointers; the widgets it names are children of this page and go
    // with it.
    delete m_ui;
}

// Static, so the keys can be filled before a page exists: the constructor already reads them.
void ColorSettingsController::writeDefaults(const CPU* cpu)
{
    colorKey(cpu, ConfigKeys::ACTIVE_COLOR).setValue<QColor>(QColor(DEFAULT_ACTIVE));
    colorKey(cpu, ConfigKeys::INACTIVE_COLOR).setValue<QColor>(QColor(DEFAULT_INACTIVE));
    colorKey(cpu, ConfigKeys::DISABLED_COLOR).setValue<QColor>(QColor(DEFAULT_DISABLED));
    colorKey(cpu, ConfigKeys::ERROR_COLOR).setValue<QColor>(QColor(DEFAULT_ERROR));
}

// Takes the colours from the swatches, not from the configuration, so edits not yet stored are
// included. When another CPU is given, its own page shows them only after its reloadFromConfig().
void ColorSettingsController::storeFor(const CPU* cpu) const
{
    colorKey(cpu, ConfigKeys::ACTIVE_COLOR).setValue<QColor>(m_active->color());
    colorKey(cpu, ConfigKeys::INACTIVE_COLOR).setValue<QColor>(m_inactive->color());
    colorKey(cpu, ConfigKeys::DISABLED_COLOR).setValue<QColor>(m_disabled->color());
    colorKey(cpu, ConfigKeys::ERROR_COLOR).setValue<QColor>(m_error->color());
}

void ColorSettingsController::reloadFromConfig()
{
    m_active->setColor(colorKey(m_cpu, ConfigKeys::ACTIVE_COLOR).getValue<QColor>());
    m_inactive->setColor(colorKey(m_cpu, ConfigKeys::INACTIVE_COLOR).getValue<QColor>());
    m_disabled->setColor(colorKey(m_cpu, ConfigKeys::DISABLED_COLOR).getValue<QColor>());
    m_error->setColor(colorKey(m_cpu, ConfigKeys::ERROR_COLOR).getValue<QColor>());
}
