#ifndef VANTREL_FEATURES_NBPSTATESORNPIRK_H
#define VANTREL_FEATURES_NBPSTATESORNPIRK_H

#include "features/NBPState.h"

class SystemAccessor;

// An NB P-state of Sorn, Pirk and Pirk2: NBP0 lives in D18F3xDC, NBP1 in D18F6x90, both at
// device 18h only; the frequency is the main PLL's (D18F3xD4) over the state's divisor.
class NBPStateSornPirk : public NBPState
{
public:
    // D18F3xD4: main PLL.
    static constexpr uint32_t D18F3xD4_PLL_ENABLE_BIT = 6;
    static constexpr uint32_t D18F3xD4_PLL_ID_MASK = 0x3F;
    // D18F3xDC: NBP0.
    static constexpr uint32_t D18F3xDC_DIVISOR_SHIFT = 20;
    static constexpr uint32_t D18F3xDC_VID_SHIFT = 12;
    // D18F6x90: NBP1.
    static constexpr uint32_t D18F6x90_DIVISOR_SHIFT = 0;
    static constexpr uint32_t D18F6x90_VID_SHIFT = 8;
    static constexpr uint32_t FIELD7_MASK = 0x7F;

    // Reads the state with this index (0: NBP0, 1: NBP1) from the hardware.
    NBPStateSornPirk(SystemAccessor* accessor, uint8_t index, const Node* node);
    // A blank state: the node, the PLL fields and the family value only.
    NBPStateSornPirk(SystemAccessor* accessor, const Node* node);

    NBPStateSornPirk* clone() const override;
    std::string name() const override;
    // 0 when the divisor id has no divisor.
    uint32_t frequency() const override;
    double voltage() const override;
    // Same node, VID and divisor id; the index is not compared.
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;
    uint8_t index() const override { return m_index; }
    const Node* node() const override { return m_node; }

    // Writes the VID back (NBP0 into D18F3xDC, NBP1 into D18F6x90); the accessor's result.
    // False, with nothing written, for a state whose register was not read.
    bool write(SystemAccessor* accessor) const;
    // The state was built from its register and that read succeeded.
    bool wasRead() const { return m_read; }

    // The divisor of a divisor id, -1 where the id has none.
    double divisor() const;
    uint32_t pllFrequency() const;

    uint8_t divisorId() const { return m_divisorId; }
    void setDivisorId(uint8_t id) { m_divisorId = id & FIELD7_MASK; }
    uint8_t vid() const { return m_vid; }
    void setVid(uint8_t vid) { m_vid = vid & FIELD7_MASK; }
    void setIndex(uint8_t index) { m_index = index; }
    uint8_t pllEnable() const { return m_pllEnable; }
    void setPllEnable(uint8_t enable) { m_pllEnable = enable & 1; }
    uint8_t pllId() const { return m_pllId; }
    void setPllId(uint8_t id) { m_pllId = id & D18F3xD4_PLL_ID_MASK; }
    int family() const { return m_family; }
    void setFamily(int family) { m_family = family; }

private:
    void readPll(SystemAccessor* accessor);

    const Node* m_node;
    uint8_t m_divisorId;
    uint8_t m_vid;
    uint8_t m_index;
    uint8_t m_pllEnable;
    uint8_t m_pllId;
    int m_family;
    bool m_read;
};

#endif
