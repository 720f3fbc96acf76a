#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEFASTMSTATEDISGROUP_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEFASTMSTATEDISGROUP_H

#include <cstdint>
#include <functional>

class QCheckBox;
class SystemAccessor;

// FastMstateDis (D18F2x2E0 bit 30) of the two DRAM controllers of Mure, always on device 18h:
// D18F1x10C bit 0 selects the controller whose copy of D18F2x2E0 answers. Every step selects
// DCT0, then DCT1, and leaves DCT1 selected. The keys are those of the editor's node.
class NBPStateFastMstateDisGroup
{
public:
    static constexpr uint16_t D18F1x10C = 0x10C;
    static constexpr uint32_t DCT_SELECT_BIT = 0;
    static constexpr uint32_t FAST_MSTATE_DIS_BIT = 30;
    static constexpr int DCT_COUNT = 2;

    NBPStateFastMstateDisGroup(SystemAccessor* accessor, int nodeId, QCheckBox* dct0, QCheckBox* dct1);

    // A controller whose register could not be read gets a disabled box showing no value,
    // left alone on Save; its key holds no value, and a load leaves the controller alone.
    void show();
    void apply() const;
    void store() const;
    void loadFromConfig() const;
    // What loadFromConfig reads, read alone: a value wider than its bit throws ConfigException
    // naming the key (nbkeys::fits); nothing is written.
    void checkConfig() const;

private:
    // Runs the part with DCT0 and then DCT1 selected, all under the node's register lock; a
    // part returns false when its write of D18F2x2E0 failed, and neither logs nor takes a lock:
    // failures are logged once the lock is released. Without a readable D18F1x10C nothing is
    // selected and no part runs: writing a select never read would replace the whole register.
    void eachController(const std::function<bool(int dct)>& part) const;
    bool readF2x2E0(uint32_t& value) const;
    bool writeF2x2E0(uint32_t value) const;
    QCheckBox* box(int dct) const;
    static const char* keyOf(int dct);
    // The stored value of a controller's key, as loadFromConfig takes it: false without a value.
    bool takeStored(int dct, unsigned& value) const;

    SystemAccessor* m_accessor;
    int m_nodeId;
    QCheckBox* m_boxes[DCT_COUNT];
    bool m_read[DCT_COUNT];
};

#endif
