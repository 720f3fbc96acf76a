/*
 * Decides what a write leaves in the thermal registers of a node and lets tests play the
 * processor's part on the same registers. A register write passes through written(), which mixes
 * the written dword with the stored one by the rules of each register. The test controls go around
 * those rules: they change only their own bits, directly in the register file and under the node's
 * lock.
 */
#include "platform/sim/ThermalRegisters.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

namespace sim {

namespace {

constexpr uint32_t CPUID_SIGNATURE_LEAF = 0x00000001u;
constexpr uint32_t BASE_FAMILY_SHIFT = 8;
constexpr uint32_t BASE_FAMILY_MASK = 0xFu;
constexpr uint32_t EXTENDED_FAMILY_SHIFT = 20;
constexpr uint32_t EXTENDED_FAMILY_MASK = 0xFFu;
constexpr uint32_t FAMILY_WITH_EXTENSION = 0xFu;
constexpr uint32_t FAMILY_10H = 0x10; // Vesk
constexpr uint32_t FAMILY_11H = 0x11; // Taly

// Family 0 stands for a profile without CPUs or without the signature leaf, and so gets the plain
// status bits.
uint32_t familyOf(const Profile& profile)
{
    if (profile.cpus.empty())
        return 0;
    auto leaf = profile.cpus.front().cpuid.find(CPUID_SIGNATURE_LEAF);
    if (leaf == profile.cpus.front().cpuid.end())
        return 0;
    // The extended family counts only when the base family is 0xF: an EAX of 0x00100F42 gives 0xF
    // + 0x01 = 0x10, while a base family of 6 stays 6.
    const uint32_t eax = leaf->second.eax;
    uint32_t family = (eax >> BASE_FAMILY_SHIFT) & BASE_FAMILY_MASK;
    if (family == FAMILY_WITH_EXTENSION)
        family += (eax >> EXTENDED_FAMILY_SHIFT) & EXTENDED_FAMILY_MASK;
    return family;
}

// What a write leaves: the writable bits from the write, the others as stored.
uint32_t merge(uint32_t stored, uint32_t written, uint32_t writable)
{
    return (stored & ~writable) | (written & writable);
}

// A test control runs beside the machine's users: it holds the node's lock, as a write of
// the register does, so that neither loses the other's bits.
void change(Machine& machine, int node, uint16_t offset, uint32_t bits, uint32_t value)
{
    const auto lock = machine.lockNode(node);
    const uint32_t stored = machine.peekNode(node, ThermalRegisters::FUNCTION, offset);
    machine.pokeNode(node, ThermalRegisters::FUNCTION, offset, (stored & ~bits) | (value & bits));
}

} // namespace

bool ThermalRegisters::statusWriteOneToClear(const Profile& profile)
{
    const uint32_t family = familyOf(profile);
    return family == FAMILY_10H || family == FAMILY_11H;
}

uint32_t ThermalRegisters::written(const Machine& machine, int node, int function,
                                   uint16_t offset, uint32_t dword)
{
    uint32_t stored = 0;
    // Other functions and registers that the node lacks pass through unchanged; the peek also
    // fetches the stored value that the rules below need.
    if (function != FUNCTION
        || !machine.peekPci(0, NODE_DEVICE_BASE + node, function, offset, stored))
        return dword;
    switch (offset) {
    case D18F3x64:
        return merge(stored, dword, ~HTC_ACTIVE);
    case D18F3x68: {
        if (!statusWriteOneToClear(machine.profile()))
            return dword;
        const uint32_t statuses = STC_HIGH_STATUS | STC_LOW_STATUS;
        // With both statuses stored (0xC0), writing 0x40 clears bit 6 and leaves 0x80. A 1 written
        // to a clear status does not set it.
        return (dword & ~statuses) | (stored & statuses & ~dword);
    }
    case D18F3xA4:
        return merge(stored, dword, TJ_SELECT);
    default:
        return dword;
    }
}

void ThermalRegisters::setTemperatureCode(Machine& machine, int node, uint32_t code)
{
    // The code is cut to 11 bits before the shift, so a larger one loses its high bits; 400
    // (0x190) is stored as 0x32000000.
    change(machine, node, D18F3xA4, TEMPERATURE_MASK << TEMPERATURE_SHIFT,
           (code & TEMPERATURE_MASK) << TEMPERATURE_SHIFT);
}

void ThermalRegisters::setRangeFlag(Machine& machine, int node, bool on)
{
    change(machine, node, D18F3xA4, RANGE_FLAG, on ? RANGE_FLAG : 0);
}

void ThermalRegisters::setHtcActive(Machine& machine, int node, bool on)
{
    change(machine, node, D18F3x64, HTC_ACTIVE, on ? HTC_ACTIVE : 0);
}

void ThermalRegisters::raiseStatus(Machine& machine, int node, bool high, bool low)
{
    const uint32_t bits = (high ? STC_HIGH_STATUS : 0) | (low ? STC_LOW_STATUS : 0);
    // The bits serve as mask and value alike, so a status can only be raised here, and one that is
    // not asked for keeps its state.
    change(machine, node, D18F3x68, bits, bits);
}

} // namespace sim
