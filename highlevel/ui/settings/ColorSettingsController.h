#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_COLORSETTINGSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_COLORSETTINGSCONTROLLER_H

#include <QWidget>

class ColorSwatch;
class CPU;

namespace Ui {
class ColorSettingsView;
}

// The four colours in which the main window paints one CPU's P-state buttons, kept under
// cpuSettings/colors/CPU<APIC ID>. One page per CPU on the dialog's "Color Scheme" tab.
class ColorSettingsController : public QWidget
{
    Q_OBJECT

public:
    // Writes the default colours of the CPU, replacing what its keys held.
    ColorSettingsController(const CPU* cpu, QWidget* parent);
    ~ColorSettingsController() override;

    // Stores the colours shown by `source` (this page or another) as this page's CPU's
    // colours; this page's swatches are left as they are.
    void copyFrom(const ColorSettingsController* source);

signals:
    void change();

public slots:
    void reloadFromConfig();

private:
    Ui::ColorSettingsView* m_ui;
    const CPU* m_cpu;
    ColorSwatch* m_active;
    ColorSwatch* m_inactive;
    ColorSwatch* m_disabled;
    ColorSwatch* m_error;
};

#endif
