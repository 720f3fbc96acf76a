/*
 * Samples a simulated core's P-state numbers, status and matching P-state register once, on
 * construction; the later comparison works on those samples, with the field layout taken from the
 * machine's model or, failing that, from the Vesk mask.
 */
#include "tests/support/CoreStatus.h"

#include "platform/sim/PStateModel.h"

namespace {
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
constexpr unsigned CURPSTATE_SHIFT = 16; // C001_0071[18:16]
constexpr uint64_t PSTATE_NUMBER_MASK = 0x7;
// The Vesk COF/VID fields, alike in its P-state registers and C001_0071: FID, DID, VID, NbDid,
// NbVid. The other families' models say theirs.
constexpr uint64_t VESK_STATUS_FIELDS = 0x3Full | (0x7ull << 6) | (0x7Full << 9) | (0x1ull << 22) | (0x7Full << 25);
} // namespace

CoreStatus::CoreStatus(sim::Machine& machine, int cpu)
    : m_machine(machine)
{
    uint64_t number = 0;
    // This read lets a pending request settle; its value is replaced two lines down, so number and
    // status are both taken after it.
    machine.readMsr(cpu, MSR_C001_0071, m_status);
    machine.readMsr(cpu, MSR_C001_0063, number);
    machine.readMsr(cpu, MSR_C001_0071, m_status);
    m_softwareNumber = static_cast<unsigned>(number & PSTATE_NUMBER_MASK);
    m_hardwareIndex = static_cast<int>((m_status >> CURPSTATE_SHIFT) & PSTATE_NUMBER_MASK);
    m_register = machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(m_hardwareIndex));
}

bool CoreStatus::runsItsRegisterValues() const
{
    if (const sim::PStateModel* model = dynamic_cast<const sim::PStateModel*>(&m_machine.model()))
        return (m_status & model->statusFieldsMask()) == model->statusFields(m_register);
    // Status 0x3E01200C and register 0x3E00200C match: the mask drops the P-state number in bits
    // 18:16, here 1.
    return (m_status & VESK_STATUS_FIELDS) == (m_register & VESK_STATUS_FIELDS);
}
