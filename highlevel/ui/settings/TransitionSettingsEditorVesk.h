#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORVESK_H

#include "highlevel/ui/settings/TransitionTimingRegistersVesk.h"

#include <QWidget>

#include <string>

class Configuration;
class Node;
class SystemAccessor;
class TimingWriteFailures;

namespace Ui {
class TransitionSettingsViewVesk;
}

// The transition timing fields of one Vesk node ("TransitionSettingsViewVesk"), with the
// node's hidden AltVid and GfxNbPstateDis groups and its configuration elements.
class TransitionSettingsEditorVesk : public QWidget
{
    Q_OBJECT

public:
    // Fields of writeRegisters, to leave out those whose loaded key was refused.
    enum Field {
        PllLockTime = 1, SlamVidMode = 2, VsRampTime = 4, VsSlamTime = 8,
        AltvidVSSlamTime = 16, SlamTimeMode = 32, AllFields = 63
    };

    TransitionSettingsEditorVesk(SystemAccessor* accessor, const Node* node, QWidget* parent);
    ~TransitionSettingsEditorVesk() override;

    const Node* node() const { return m_node; }
    TransitionTimingRegistersVesk& registers() { return m_registers; }

    void readRegisters();
    // Writes this editor's values to the target node's fields (the AltVid pair only when this
    // editor's node has AltVid); a box without a current item leaves its field alone. A failed
    // write is kept in `failures`.
    void writeRegisters(TransitionTimingRegistersVesk& target, TimingWriteFailures& failures, int fields = AllFields);
    void storeConfig();
    void loadConfig(TimingWriteFailures& failures);
    // The register-field keys loadConfig takes, taken alone: one outside its field throws
    // ConfigException; nothing is written.
    void checkConfig() const;
    void storeGfxNbPstateDisConfig(const TransitionSettingsEditorVesk* source);
    void loadGfxNbPstateDisConfig();

signals:
    void change();

private slots:
    void onChange();

private:
    void buildSlamTimeModeTable();
    Configuration& transitionKey(const char* name) const;
    Configuration& gfxKey(const char* name) const;
    // The key's path for messages ("cpuSettings/gfxNbPstateDis[0]/setFor").
    std::string gfxPath(const char* name) const;
    int pllLockTimeValue() const;
    // Whether a loaded value may go to the field (its last read succeeded); logged otherwise.
    bool takesLoadedValue(Field field, const char* name) const;

    const Node* m_node;
    TransitionTimingRegistersVesk m_registers;
    bool m_altVid;
    // PllLockTime 6 and 7 have no item: the value read or loaded is kept for the next write;
    // -1 after a failed read.
    int m_pllLockTimeWithoutItem = 0;
    // The fields whose last read succeeded: a load leaves the others as they are.
    int m_readFields = 0;
    Ui::TransitionSettingsViewVesk* m_ui;
};

#endif
