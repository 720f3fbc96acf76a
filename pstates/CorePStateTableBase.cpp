#include "pstates/CorePStateTableBase.h"

#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateReadError.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"
#include "pstates/PStateStartupRecord.h"
#include "pstates/RegisterFields.h"

#include <string>

namespace {
constexpr int PSTATE_REGISTER_COUNT = 8;
constexpr int FUSED_REGISTER_STRIDE = 4;
constexpr unsigned PSTATE_ENABLE_SHIFT = 63;
} // namespace

CorePStateTableBase::CorePStateTableBase(const SystemAccessor& accessor, const CPU* cpu)
    : m_accessor(&accessor), m_cpu(cpu)
{
}

CorePStateTableBase::~CorePStateTableBase()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

void CorePStateTableBase::loadEntries(const std::vector<PSSEntry>& entries, bool includeDisabled)
{
    loadEntryList(entries, Pss, includeDisabled);
}

void CorePStateTableBase::loadEntries(const std::vector<XPSSEntry>& entries, bool includeDisabled)
{
    loadEntryList(entries, Xpss, includeDisabled);
}

template <class Entry>
void CorePStateTableBase::loadEntryList(const std::vector<Entry>& entries, Source from, bool includeDisabled)
{
    readLimits();
    const uint8_t boosted = boostedToLoad();
    for (uint32_t i = 0; i < boosted; ++i)
        add(Origin(MSR_C001_0064 + i), includeDisabled);
    source = from;
    for (const Entry& entry : entries)
        add(Origin(entry), includeDisabled);
}

void CorePStateTableBase::loadRegisters(Source from, bool includeDisabled)
{
    if (!readsSource(from))
        throw CorePStateError(std::string(tableName()) + ": Unknown Source");
    readLimits();
    source = from;
    for (int n = 0; n < registerCount(); ++n) {
        if (from == Msr)
            add(Origin(MSR_C001_0064 + static_cast<uint32_t>(n)), includeDisabled);
        else
            add(Origin(static_cast<uint16_t>(D18F4x1E0 + FUSED_REGISTER_STRIDE * n)), includeDisabled);
    }
}

void CorePStateTableBase::add(const Origin& origin, bool includeDisabled)
{
    try {
        if (CorePState* made = makePState(origin, includeDisabled)) {
            markCapped(*made, origin);
            if (!m_boostStateCountRead)
                made->markBoostStateUnread();
            pstates.push_back(made);
        }
    } catch (const CorePStateReadError& error) {
        // Left out too, but the register may hold an enabled P-state.
        m_missesUnreadRegister = true;
        if (error.msr() != 0)
            m_unread.insert(static_cast<int>(error.msr() - MSR_C001_0064));
    } catch (const CorePStateError&) {
        // A disabled or malformed P-state is left out.
    }
}

// A P-state read from its register is the one the register holds now, wherever it was at
// start-up; a fused or firmware P-state stands in for the one its register held at start-up.
void CorePStateTableBase::markCapped(CorePState& pstate, const Origin& origin) const
{
    const PStateStartupRecord* startup = PStateStartupRecord::of(*m_accessor);
    if (!startup)
        return;
    const int index = pstate.hardwareIndex();
    pstate.setFirmwareCapped(origin.kind == Origin::Register ? startup->holdsCapped(m_cpu, index)
                                                             : startup->wasCapped(m_cpu, index));
}

bool CorePStateTableBase::readsSource(Source from) const
{
    return from == Msr || from == Fused;
}

int CorePStateTableBase::registerCount() const
{
    return PSTATE_REGISTER_COUNT;
}

uint8_t CorePStateTableBase::boostedToLoad() const
{
    return m_boostStateCount;
}

double CorePStateTableBase::vidVoltage(uint8_t vid) const
{
    return vid == 0 ? 0.0 : RegisterFields::vidVoltage(vid);
}

double CorePStateTableBase::maxVoltage() const
{
    return vidVoltage(m_maxVid);
}

double CorePStateTableBase::minVoltage() const
{
    return vidVoltage(m_minVid);
}

uint64_t CorePStateTableBase::readCofVidStatus()
{
    uint64_t status = 0;
    m_limitsRead = RegisterFields::readMsr(*m_accessor, m_cpu, MSR_C001_0071, status);
    return m_limitsRead ? status : 0;
}

void CorePStateTableBase::storeLimits(uint64_t status)
{
    m_maxVid = RegisterFields::field(status, MAXVID_SHIFT, VID_MASK);
    m_minVid = RegisterFields::field(status, MINVID_SHIFT, VID_MASK);
    m_maxCpuCof = RegisterFields::field(status, MAXCPUCOF_SHIFT, MAXCPUCOF_MASK);
}

bool CorePStateTableBase::writeToHardware(Source target)
{
    return target == Msr && writeToMsrs();
}

bool CorePStateTableBase::writePState(const CorePState&)
{
    return false;
}

bool CorePStateTableBase::emptyTableNamesNode() const
{
    return true;
}

bool CorePStateTableBase::writeToMsrs()
{
    m_changedEnabling = false;
    m_registerWriteFailed = false;
    // A table without P-states has nothing to write and would set PstateMaxVal to 0. One
    // whose boosted count could not be read does not know which registers its software
    // numbers stand for.
    if (pstates.empty() || !m_boostStateCountRead)
        return false;
    // Every index is checked before the first write, so a refused table writes nothing.
    for (const CorePState* pstate : pstates) {
        // A negative index would address a register below the P-state MSRs.
        const int h = pstate->hardwareIndex();
        if (!ownsPState(pstate) || h < 0 || h >= registerCount())
            return false;
    }
    for (const CorePState* pstate : pstates) {
        if (enablingDiffers(*pstate))
            m_changedEnabling = true;
        if (!writePState(*pstate)) {
            m_registerWriteFailed = true;
            return false;
        }
        m_unread.erase(pstate->hardwareIndex());
    }
    return true;
}

// PstateEn (bit 63 on every family) of the P-state's register against the P-state's. A
// register whose read fails may differ: its write reads again and may well succeed, and a
// register enabled then must count, or it would stay above PstateMaxVal.
bool CorePStateTableBase::enablingDiffers(const CorePState& pstate) const
{
    uint64_t held = 0;
    const uint32_t msr = MSR_C001_0064 + static_cast<uint32_t>(pstate.hardwareIndex());
    return !RegisterFields::readMsr(*m_accessor, pstate.cpu(), msr, held)
           || ((held >> PSTATE_ENABLE_SHIFT) & 1u) != (pstate.isEnabled() ? 1u : 0u);
}

std::set<int> CorePStateTableBase::unreadRegisters() const
{
    std::set<int> unread = m_unread;
    for (const CorePState* pstate : pstates)
        unread.erase(pstate->hardwareIndex());
    return unread;
}

bool CorePStateTableBase::setPStateMaxVal(uint8_t value)
{
    const CPU* cpu = nodeCPU();
    return cpu && PStateMaxVal::write(m_accessor->pci(), NodeRegisterLock::deviceOf(cpu), value);
}

uint8_t CorePStateTableBase::pstateMaxVal() const
{
    uint8_t value = 0;
    pstateMaxVal(value);
    return value;
}

bool CorePStateTableBase::pstateMaxVal(uint8_t& value) const
{
    value = 0;
    const CPU* cpu = nodeCPU();
    return cpu && PStateMaxVal::read(m_accessor->pci(), NodeRegisterLock::deviceOf(cpu), value);
}

const CPU* CorePStateTableBase::nodeCPU() const
{
    if (!pstates.empty() && pstates.front() && !pstates.front()->cpus().empty())
        return pstates.front()->cpus().front();
    return pstates.empty() && emptyTableNamesNode() ? m_cpu : nullptr;
}
