#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEF5X170GROUP_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEF5X170GROUP_H

#include "features/PCIRegister.h"

#include <cstdint>

class Node;
class QCheckBox;
class QComboBox;
class QWidget;
class SystemAccessor;

// The six D18F5x170 fields of the Cadi and Mure NB editors: shown in the editor's group,
// written to any node by read-modify-write, stored under and loaded from the editor node's
// keys. Every other bit of the register is kept.
class NBPStateF5x170Group
{
public:
    static constexpr uint32_t SW_NB_PSTATE_LO_DIS_BIT = 14;
    static constexpr uint32_t NB_PSTATE_DIS_ON_P0_BIT = 13;
    static constexpr uint32_t NB_PSTATE_THRESHOLD_SHIFT = 9;
    static constexpr uint32_t NB_PSTATE_HI_SHIFT = 6;
    static constexpr uint32_t NB_PSTATE_LO_SHIFT = 3;
    static constexpr uint32_t NB_PSTATE_MAX_VAL_SHIFT = 0;

    struct Widgets
    {
        QCheckBox* swNbPstateLoDis;
        QCheckBox* nbPstateDisOnP0;
        QComboBox* nbPstateThreshold;
        QComboBox* nbPstateHi;
        QComboBox* nbPstateLo;
        QComboBox* nbPstateMaxVal;
    };

    NBPStateF5x170Group(SystemAccessor* accessor, const Node* node, const Widgets& widgets);

    // The threshold box lists "0" to "7", the three others "0" to "3".
    void fillBoxes();
    // Shows the register of the editor's node; after a failed read the widgets are disabled
    // and show no value, so that a value never read is neither shown nor written.
    void show();
    // The fields of the given node's register from the widgets.
    void apply(const Node* node) const;
    // The six keys of the editor's node from its register, as read now; without a value when
    // the read fails.
    void store() const;
    // The six keys of the editor's node into its register; a key without a value leaves its
    // field as it is.
    void loadFromConfig() const;
    // What loadFromConfig reads, read alone: a value wider than its field throws
    // ConfigException naming the key (nbkeys::fits); nothing is written.
    void checkConfig() const;

private:
    struct Field
    {
        const char* key;
        uint32_t shift;
        uint32_t mask;
    };
    static const Field FIELDS[6];

    // The stored value of a field, as loadFromConfig takes it: false without a value.
    bool takeStored(int field, unsigned& value) const;

    bool read(const Node* node, PCIRegister& reg) const;
    bool write(const Node* node, const PCIRegister& reg) const;
    QWidget* widgetOf(int field) const;
    // The widget's value; false for a box without a current item.
    bool valueOf(int field, uint32_t& value) const;
    void showValue(int field, uint32_t value) const;
    void showNoValue(int field) const;

    SystemAccessor* m_accessor;
    const Node* m_node;
    Widgets m_widgets;
    bool m_read;
};

#endif
