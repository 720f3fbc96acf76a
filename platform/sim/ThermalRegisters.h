#ifndef PLATFORM_SIM_THERMALREGISTERS_H
#define PLATFORM_SIM_THERMALREGISTERS_H

#include <cstdint>

namespace sim {

class Machine;
struct Profile;

// The thermal registers of every node, the same on every family model, keyed on the
// profile's processor family (CPUID 1 EAX of the first CPU):
// - D18F3x64: bit 4 (HTC active) is read only; every other bit keeps what is written.
// - D18F3x68: on Vesk and Taly (families 10h and 11h) bits 7 and 6 are write-one-to-clear:
//   writing 1 clears the status, writing 0 leaves it; on the other families plain.
// - D18F3xA4: only the Tj select [17:16] is written; the temperature code [31:21] and the
//   range flag [19] are the processor's (tests set them through the controls below).
// A register the profile lacks stays absent. Tests set what the processor would set.
class ThermalRegisters
{
public:
    static constexpr int FUNCTION = 3;
    static constexpr uint16_t D18F3x64 = 0x64;
    static constexpr uint16_t D18F3x68 = 0x68;
    static constexpr uint16_t D18F3xA4 = 0xA4;
    static constexpr uint32_t HTC_ACTIVE = 1u << 4;
    static constexpr uint32_t STC_HIGH_STATUS = 1u << 6;
    static constexpr uint32_t STC_LOW_STATUS = 1u << 7;
    static constexpr uint32_t TJ_SELECT = 3u << 16;
    static constexpr uint32_t RANGE_FLAG = 1u << 19;
    static constexpr unsigned int TEMPERATURE_SHIFT = 21;
    static constexpr uint32_t TEMPERATURE_MASK = 0x7FFu;

    // The dword a write leaves in a node register: the written one, with the bits above
    // kept. Called by the machine with its lock held, before the family model sees the write.
    static uint32_t written(const Machine& machine, int node, int function, uint16_t offset,
                            uint32_t dword);

    // Whether the profile's family has write-one-to-clear status bits in D18F3x68.
    static bool statusWriteOneToClear(const Profile& profile);

    // Test controls (raw register file, no trace).
    static void setTemperatureCode(Machine& machine, int node, uint32_t code);
    static void setRangeFlag(Machine& machine, int node, bool on);
    static void setHtcActive(Machine& machine, int node, bool on);
    static void raiseStatus(Machine& machine, int node, bool high, bool low);
};

} // namespace sim

#endif
