#ifndef VANTREL_FEATURES_NBPSTATECADI_H
#define VANTREL_FEATURES_NBPSTATECADI_H

#include "features/NBPState.h"

class SystemAccessor;

// An NB P-state of Cadi: D18F5x160 + 4 * index of its own node (device 18h + node id).
class NBPStateCadi : public NBPState
{
public:
    static constexpr uint16_t D18F5x160 = 0x160;
    static constexpr uint16_t REGISTER_STRIDE = 4;
    static constexpr uint8_t STATE_COUNT = 4;
    static constexpr uint32_t ENABLE_BIT = 0;
    static constexpr uint32_t FID_SHIFT = 1;
    static constexpr uint32_t FID_MASK = 0x1F;
    static constexpr uint32_t DID_BIT = 7;
    static constexpr uint32_t VID_SHIFT = 10;
    static constexpr uint32_t VID_MASK = 0x7F;
    static constexpr uint32_t FLAG_BIT = 17;

    NBPStateCadi(SystemAccessor* accessor, uint8_t index, const Node* node);
    NBPStateCadi(SystemAccessor* accessor, const Node* node);
    // The values of another state (the read mark included) for the given node.
    NBPStateCadi(const NBPStateCadi& values, const Node* node);

    NBPStateCadi* clone() const override;
    std::string name() const override;
    uint32_t frequency() const override;
    double voltage() const override;
    // Same node, FID, DID and index; VID, enable and flag are not compared.
    bool operator==(const PState& other) const override;
    // Slower, or as fast at a lower voltage.
    bool operator<(const PState& other) const override;
    uint8_t index() const override { return m_index; }
    const Node* node() const override { return m_node; }

    // Read-modify-write of the state's register; the accessor's result. False, with nothing
    // written, for an index above 3 and for a state whose register was not read.
    bool write(SystemAccessor* accessor) const;
    // The state was built from its register and that read succeeded.
    bool wasRead() const { return m_read; }

    uint8_t fid() const { return m_fid; }
    void setFid(uint8_t fid) { m_fid = fid & FID_MASK; }
    uint8_t did() const { return m_did; }
    void setDid(uint8_t did) { m_did = did & 1; }
    uint8_t vid() const { return m_vid; }
    void setVid(uint8_t vid) { m_vid = vid & VID_MASK; }
    uint8_t flag() const { return m_flag; }
    void setFlag(uint8_t flag) { m_flag = flag & 1; }
    uint8_t enable() const { return m_enable; }
    void setEnable(uint8_t enable) { m_enable = enable & 1; }
    void setIndex(uint8_t index) { m_index = index; }

    // The register offset of state i.
    static uint16_t registerOf(uint8_t index) { return uint16_t(D18F5x160 + REGISTER_STRIDE * index); }

private:
    const Node* m_node;
    uint8_t m_fid;
    uint8_t m_did;
    uint8_t m_vid;
    uint8_t m_flag;
    uint8_t m_enable;
    uint8_t m_index;
    bool m_read;
};

#endif
