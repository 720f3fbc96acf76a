#ifndef VANTREL_FEATURES_NBPSTATEMURE_H
#define VANTREL_FEATURES_NBPSTATEMURE_H

#include "features/NBPState.h"

class SystemAccessor;

// An NB P-state of Mure: D18F5x160 + 4 * index of its node, with an 8-bit VID split over
// bits 16:10 (its upper seven bits) and bit 21 (its lowest bit).
class NBPStateMure : public NBPState
{
public:
    static constexpr uint32_t ENABLE_BIT = 0;
    static constexpr uint32_t FID_SHIFT = 1;
    static constexpr uint32_t FID_MASK = 0x3F;
    static constexpr uint32_t DID_BIT = 7;
    static constexpr uint32_t VID_HIGH_SHIFT = 10;
    static constexpr uint32_t VID_HIGH_MASK = 0x7F;
    static constexpr uint32_t FLAG_BIT = 18;
    static constexpr uint32_t VID_LOW_BIT = 21;
    // VIDs from here on have no voltage.
    static constexpr unsigned VID_OFF = 248;

    NBPStateMure(SystemAccessor* accessor, uint8_t index, const Node* node);
    NBPStateMure(SystemAccessor* accessor, const Node* node);
    // The values of another state (the read mark included) for the given node.
    NBPStateMure(const NBPStateMure& values, const Node* node);

    NBPStateMure* clone() const override;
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

    // The 8-bit VID of its upper seven bits and its lowest bit; NBPStateError when either
    // part is wider than its field.
    static uint8_t joinVid(unsigned high, unsigned low);
    static unsigned vidHigh(uint8_t vid) { return vid >> 1; }
    static unsigned vidLow(uint8_t vid) { return vid & 1; }

    uint8_t fid() const { return m_fid; }
    void setFid(uint8_t fid) { m_fid = fid & FID_MASK; }
    uint8_t did() const { return m_did; }
    void setDid(uint8_t did) { m_did = did & 1; }
    uint8_t vid() const { return m_vid; }
    void setVid(uint8_t vid) { m_vid = vid; }
    uint8_t flag() const { return m_flag; }
    void setFlag(uint8_t flag) { m_flag = flag & 1; }
    uint8_t enable() const { return m_enable; }
    void setEnable(uint8_t enable) { m_enable = enable & 1; }
    void setIndex(uint8_t index) { m_index = index; }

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
