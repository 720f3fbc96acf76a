#ifndef VANTREL_PSTATES_PSTATEMAXVAL_H
#define VANTREL_PSTATES_PSTATEMAXVAL_H

#include <cstdint>
#include <vector>

class CorePState;
class PCI;

// D18F3xDC[10:8] of a node, the highest P-state number the hardware lets software select,
// as every family's table reads and writes it.
class PStateMaxVal
{
public:
    static constexpr uint8_t NB_FUNCTION3 = 3;
    static constexpr uint8_t D18F3xDC = 0xDC;
    static constexpr unsigned SHIFT = 8;
    static constexpr uint32_t MASK = 0x7u;

    // The highest hardware index among the enabled P-states, 0 when none is enabled: a
    // disabled register must never become selectable.
    static int highestEnabled(const std::vector<CorePState*>& pstates);

    // Read-modify-write of the field on device (18h + node id), under the node's register
    // lock. Nothing is written when the read fails (false) or when the field already holds
    // value & 7 (true); otherwise the write's result.
    static bool write(PCI* pci, uint8_t device, uint8_t value);

    // The field, 0 when the read fails.
    static uint8_t read(PCI* pci, uint8_t device);
    // The field into value; false, with value 0, when the read fails.
    static bool read(PCI* pci, uint8_t device, uint8_t& value);
};

#endif
