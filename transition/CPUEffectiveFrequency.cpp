/*
 * Turns two hardware counters into an average clock rate, or falls back to the frequency of the
 * current P-state. The constructor picks the mode from CPUID and prepares only what that mode
 * needs: the counter path finds a reference frequency and zeroes APERF and MPERF, the other builds
 * a P-state list and a transitioner. With the counters, sample() works on the difference since the
 * previous call, so each successful call closes one interval and opens the next. When the counters
 * cannot be cleared or the P-state objects cannot be built, the constructor throws and no meter
 * exists.
 */
#include "transition/CPUEffectiveFrequency.h"

#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/MSR.h"
#include "lowlevel/QueuedMSRRead.h"
#include "lowlevel/QueuedMSRWrite.h"
#include "lowlevel/QueuedTransactions.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/TransactionResult.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "transition/CorePStateTransitioner.h"

namespace {
constexpr uint8_t EXECUTE_OPTION = 0;
}

CPUEffectiveFrequency::CPUEffectiveFrequency(SystemAccessor* accessor, const CPU* cpu)
    : CPUEffectiveFrequency(accessor, cpu, nullptr)
{
}

CPUEffectiveFrequency::CPUEffectiveFrequency(SystemAccessor* accessor, const CPU* cpu,
                                             const CorePStateTable::CorePStateTableList* tables)
    : m_mode(MODE_CURRENT_PSTATE), m_cpu(cpu), m_accessor(accessor), m_pstate(nullptr),
      m_lastAperf(0), m_lastMperf(0), m_referenceMHz(0)
{
    CPUIDRegisters regs{0, 0, 0, 0};
    CPUID* cpuid = accessor ? accessor->cpuid(cpu) : nullptr;
    // The counters are used only when the CPUID read succeeds and the bit is set; a failed read
    // leaves the current P-state mode in place.
    if (cpuid && cpuid->cpuid(CPUID_Fn0000_0006, regs, false) && (regs.ecx & EFFFREQ_BIT))
        m_mode = MODE_COUNTERS;
    if (m_mode == MODE_COUNTERS)
        setUpCounters(tables);
    else
        setUpCurrentPState();
}

CPUEffectiveFrequency::~CPUEffectiveFrequency() = default;

std::unique_ptr<CorePStateTable::CorePStateTableList> CPUEffectiveFrequency::buildTables(SystemAccessor* accessor)
{
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
        FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            *accessor, CorePStateTableListFactoryParam(accessor, CorePStateTable::Auto, false, false)));
    if (!tables)
        throw CPUEffectiveFrequencyError("Failed to Create List of PState Table Objects.");
    return tables;
}

void CPUEffectiveFrequency::setUpCounters(const CorePStateTable::CorePStateTableList* tables)
{
    m_lastAperf = 0;
    m_lastMperf = 0;
    // Keeps self-built tables alive until the function returns. Only the reference number outlives
    // them, so the meter does not hold on to a caller's list either.
    std::unique_ptr<CorePStateTable::CorePStateTableList> own;
    if (!tables) {
        own = buildTables(m_accessor);
        tables = own.get();
    }
    if (const CorePStateTable* table = tables->tableForCPU(m_cpu)) {
        for (const CorePState* pstate : table->pstates) {
            // The match is by software index, not by position in the table. Without a match the
            // reference stays 0, and the samples with it.
            if (pstate->softwareIndex() == 0) {
                m_referenceMHz = pstate->frequency();
                break;
            }
        }
    }

    QueuedTransactions queue;
    // Zeroed registers agree with the zero last values above, so the first sample covers the time
    // since this set-up.
    queue.enqueue(QueuedMSRWrite(m_cpu, MSR_0000_00E8, 0));
    queue.enqueue(QueuedMSRWrite(m_cpu, MSR_0000_00E7, 0));
    // The counters only count in C-states with these HWCR bits; a set reserved bit means
    // the register is not what it seems, so it is left alone. A failed read writes nothing.
    if (MSR* msr = m_accessor->msr(m_cpu)) {
        uint32_t high = 0;
        uint32_t low = 0;
        if (msr->read(MSR_C001_0015, high, low, 0, 0, false) && (low & HWCR_RESERVED_31_26) == 0)
            msr->write(MSR_C001_0015, high, low | HWCR_BITS_TO_SET, 0, 0, false);
    }
    if (!queue.execute(EXECUTE_OPTION) || !queue.allSucceeded())
        throw CPUEffectiveFrequencyError("Queued MSR failed to clear the Effective Frequency MSRs.");
}

void CPUEffectiveFrequency::setUpCurrentPState()
{
    if (!m_pstates) {
        m_pstates.reset(FamilyFactory<CorePState::CorePStateList, SystemAccessor>::createForSystem(*m_accessor, *m_accessor));
        if (!m_pstates)
            throw CPUEffectiveFrequencyError("Failed to Create List of PState Objects.");
    }
    if (!m_transitioner) {
        m_transitioner.reset(FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(*m_accessor, *m_accessor));
        if (!m_transitioner)
            throw CPUEffectiveFrequencyError("Failed to Create PState Transitioner Object.");
    }
    // Only this meter's own transitioner reads through the COF/VID status.
    m_transitioner->setTransitionSource(TRANSITION_SOURCE_COFVID);
    if (!m_pstate) {
        // A plain pointer that is not deleted here; the list it came from is kept as a member
        // beside it.
        m_pstate = m_pstates->pstateForCPU(m_cpu);
        if (!m_pstate)
            throw CPUEffectiveFrequencyError("Failed to find the PState Object.");
    }
}

double CPUEffectiveFrequency::sample()
{
    if (m_mode != MODE_COUNTERS) {
        if (!m_transitioner || !m_pstates || !m_pstate)
            return 0.0;
        m_transitioner->readCurrent(*m_pstate);
        return m_pstate->frequency();
    }
    QueuedTransactions queue;
    boost::shared_ptr<QueuedMSRRead::result> aperf = queue.enqueue(QueuedMSRRead(m_cpu, MSR_0000_00E8));
    boost::shared_ptr<QueuedMSRRead::result> mperf = queue.enqueue(QueuedMSRRead(m_cpu, MSR_0000_00E7));
    if (!queue.execute(EXECUTE_OPTION) || !queue.allSucceeded())
        throw CPUEffectiveFrequencyError("Queued MSR failed to read Effective Frequency MSRs");
    // Unsigned subtraction stays right across a wrap of the 64-bit count: going from 2^64 - 10 to
    // 5 gives 15.
    const uint64_t aperfDelta = aperf->value - m_lastAperf;
    const uint64_t mperfDelta = mperf->value - m_lastMperf;
    m_lastAperf = aperf->value;
    m_lastMperf = mperf->value;
    // Prevents a division by zero. The last values have already moved on, so the next interval
    // starts from this reading.
    if (mperfDelta == 0)
        return m_referenceMHz;
    // With a reference of 2000 MHz, deltas of 3000000 for APERF and 2000000 for MPERF give 1.5 *
    // 2000 = 3000 MHz. The casts keep the fraction that integer division would drop.
    return static_cast<double>(aperfDelta) * 1.0 / static_cast<double>(mperfDelta) * m_referenceMHz;
}
