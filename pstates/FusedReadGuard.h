#ifndef VANTREL_PSTATES_FUSEDREADGUARD_H
#define VANTREL_PSTATES_FUSEDREADGUARD_H

#include <cstdint>

class PCI;

// Opens the fused P-state registers of a Sorn or Pirk node for reading: sets D18F3x8C[1]
// when it is clear and clears it again when the scope ends, on every path (exceptions
// included). When the bit was already set, or its first read fails, the register is never
// written; a failed re-read on exit writes nothing either. Whether the fused registers are
// open is reported, so that nobody takes the closed view's zeros for fused values.
class FusedReadGuard
{
public:
    static constexpr uint8_t D18F3x8C = 0x8C;
    static constexpr uint32_t FUSED_ACCESS_BIT = 1u << 1;  // [1]
    static constexpr uint8_t NB_FUNCTION3 = 3;

    // device: the node's device, 18h + node id. A null pci makes an inert guard.
    FusedReadGuard(PCI* pci, uint8_t device);
    ~FusedReadGuard();
    FusedReadGuard(const FusedReadGuard&) = delete;
    FusedReadGuard& operator=(const FusedReadGuard&) = delete;

    // D18F3x8C[1] was read set, or the guard set it: false when D18F3x8C could not be read or
    // written.
    bool isOpen() const { return m_open; }

private:
    PCI* m_pci;
    uint8_t m_device;
    bool m_restore = false;  // the bit was clear on entry and we set it
    bool m_open = false;
};

#endif
