#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORCADI_H

#include <QWidget>

class Configuration;
class Node;
class SystemAccessor;
class TimingWriteFailures;

namespace Ui {
class TransitionSettingsViewCadiClass;
}

// VSRampSlamTime (D18F3xD8[6:4]) of one Cadi node ("TransitionSettingsViewCadiClass").
class TransitionSettingsEditorCadi : public QWidget
{
    Q_OBJECT

public:
    TransitionSettingsEditorCadi(SystemAccessor* accessor, const Node* node, QWidget* parent);
    ~TransitionSettingsEditorCadi() override;

    const Node* node() const { return m_node; }

    void readRegisters();
    // The shown value to the given node's field; false when the read failed (nothing written)
    // or the box has no current item.
    bool writeRegisters(const Node* target);
    void storeConfig();
    // The key's value to this node's register at once, then readRegisters. A key outside the
    // field is refused, a key without a value is passed over, and so is every key while the
    // field's last read failed; the register keeps its value. A failed write is kept in
    // `failures`.
    void loadConfig(TimingWriteFailures& failures);
    // The register-field keys loadConfig takes, taken alone: one outside its field throws
    // ConfigException; nothing is written.
    void checkConfig() const;

signals:
    void change();

private slots:
    void onChange();

private:
    bool writeField(const Node* target, unsigned value);
    Configuration& key() const;

    SystemAccessor* m_accessor;
    const Node* m_node;
    Ui::TransitionSettingsViewCadiClass* m_ui;
    // Whether the last read of the field succeeded: a load leaves a field without value alone.
    bool m_read = false;
};

#endif
