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
    // Shows the CPU's stored colours; its keys must hold colours (writeDefaults).
    ColorSettingsController(const CPU* cpu, QWidget* parent);
    ~ColorSettingsController() override;

    // Writes the default colours of the CPU, replacing what its keys held.
    static void writeDefaults(const CPU* cpu);
    // Stores the colours this page shows as `cpu`'s colours (this page's CPU or another);
    // the pages of other CPUs are left as they are.
    void storeFor(const CPU* cpu) const;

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
