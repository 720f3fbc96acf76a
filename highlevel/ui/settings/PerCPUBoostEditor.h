#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITOR_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITOR_H

#include <QWidget>

class CPU;

// The boost bits of one CPU as the boost model holds them; one page of PerCPUBoostEditorStack.
class PerCPUBoostEditor : public QWidget
{
    Q_OBJECT

public:
    explicit PerCPUBoostEditor(QWidget* parent);

    // Writes the shown boxes into the model for the given CPU (not necessarily the own one).
    virtual void applyTo(const CPU* cpu) = 0;
    // Shows the model's values for the own CPU.
    virtual void refresh() = 0;
};

#endif
