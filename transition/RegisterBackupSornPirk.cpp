/*
 * Saves P-state, boost and NB registers for the Sorn and Pirk families and replays them in an
 * order the hardware state depends on. Raw values go into m_store, values decoded from the NB
 * registers into m_nb, and the cores' start-up P-states into m_startup. The restore writes the
 * MSRs, then the NB table, the VID change mark, the extended and the plain node registers, then
 * requests the saved NB P-state and last the core P-states. Its steps go on after a failure and
 * combine their results. The register lock is taken inside the single steps, not around the whole
 * restore.
 */
#include "transition/RegisterBackupSornPirk.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "features/NBPState.h"
#include "features/NBPStateSornPirk.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "features/PCIAccess.h"
#include "features/PCIRegister.h"
#include "lowlevel/BitField.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <memory>
#include <mutex>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t NB_DEVICE = 0x18;
constexpr uint8_t PCI_SEGMENT = 0;
constexpr int FUNCTION3 = 3;
constexpr int FUNCTION4 = 4;
constexpr int FUNCTION6 = 6;
constexpr int D18F3xA0 = 0xA0;
constexpr int D18F3xD8 = 0xD8;
constexpr int D18F3xDC = 0xDC;
constexpr int D18F4x110 = 0x110;
constexpr int D18F4x15C = 0x15C;
constexpr int D18F4x1A8 = 0x1A8;
constexpr int D18F4x1AC = 0x1AC;
constexpr int NB_TABLE_MODE_ACTIVE = 0;

void logBackingUp(unsigned function, unsigned offset)
{
    // std::hex stays in force on a stream, so std::dec ends the message: function 4 and offset
    // 0x15C print as 0x4 0x15c, and later numbers are decimal again.
    logDebug << L"Backing up " << std::hex << L"0x" << function << L" 0x" << offset << std::dec << std::flush;
}

void logBackingUpMSR(uint32_t msr)
{
    logDebug << L"Backing up " << std::hex << L"0x" << msr << std::dec << std::flush;
}
} // namespace

// lastPStateMsr is the last P-state register to keep, itself included; the backup and both
// restores use the same bound.
RegisterBackupSornPirk::RegisterBackupSornPirk(SystemAccessor* accessor, uint32_t lastPStateMsr)
    : m_accessor(accessor), m_lastPStateMsr(lastPStateMsr), m_store(accessor), m_startup(accessor)
{
}

void RegisterBackupSornPirk::backup()
{
    // Without a topology nothing is kept, and a later restore finds no saved node or CPU to write.
    CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return;
    for (const Node* node : topology->nodes())
        backupNode(node);
    for (const CPU* cpu : topology->cpus())
        backupCPU(cpu);
}

void RegisterBackupSornPirk::backupNode(const Node* node)
{
    logDebug << L"Backing up node " << node->id << std::flush;
    for (int offset : {D18F3xA0, D18F3xD8, D18F3xDC}) {
        logBackingUp(FUNCTION3, offset);
        m_store.savePci(node, FUNCTION3, offset);
    }
    logBackingUp(FUNCTION4, D18F4x15C);
    if (m_store.saveExtended(node, FUNCTION4, D18F4x15C)) {
        // at() throws for a missing key, so the value is looked up only after saveExtended
        // reported success.
        const uint32_t value = m_store.nodes().at(node->id).extended.at(RegisterBackupStore::RegisterKey(FUNCTION4, D18F4x15C));
        m_savedBoostLock = static_cast<uint8_t>(bitfield::bit(value, BOOSTLOCK_SHIFT));
    }
    logBackingUp(FUNCTION4, D18F4x110);
    m_store.saveExtended(node, FUNCTION4, D18F4x110);
    m_store.saveExtended(node, FUNCTION4, D18F4x1A8);
    m_store.saveExtended(node, FUNCTION4, D18F4x1AC);
    backupNBValues(node);
}

// The NB registers are read at device 18h (the single node of these families) and kept in
// this node's map; the values the restore derives from them are kept only when read.
void RegisterBackupSornPirk::backupNBValues(const Node* node)
{
    const PCIAccess access(m_accessor->pci());
    PCIRegister f6x90, f3xDC, f3xD4, f6x98, f6x94;
    f6x90.initF6x90();
    f3xDC.initF3xDC();
    f3xD4.initF3xD4();
    f6x98.initF6x98();
    f6x94.initF6x94();
    // Cleared first, so that a second backup does not keep flags or values from the one before.
    m_nb = NBValues();
    m_nb.hasF6x90 = access.readF6(NB_BUS, NB_DEVICE, f6x90);
    m_nb.hasF3xDC = access.readF3(NB_BUS, NB_DEVICE, f3xDC);
    const bool hasF3xD4 = access.readF3(NB_BUS, NB_DEVICE, f3xD4);
    m_nb.hasF6x98 = access.readF6(NB_BUS, NB_DEVICE, f6x98);
    const bool hasF6x94 = access.readF6(NB_BUS, NB_DEVICE, f6x94);
    // Only values that were really read enter the store; a failed read must not lead to a zero
    // being written back.
    if (m_nb.hasF6x90)
        m_store.storePci(node, FUNCTION6, f6x90.offset, f6x90.value);
    if (m_nb.hasF3xDC)
        m_store.storePci(node, FUNCTION3, f3xDC.offset, f3xDC.value);
    if (hasF3xD4)
        m_store.storePci(node, FUNCTION3, f3xD4.offset, f3xD4.value);
    if (m_nb.hasF6x98)
        m_store.storePci(node, FUNCTION6, f6x98.offset, f6x98.value);
    if (hasF6x94)
        m_store.storePci(node, FUNCTION6, f6x94.offset, f6x94.value);

    // Decoded even after a failed read, so these values mean something only together with the flag
    // of their register, which the restore tests before using them.
    m_nb.bit30 = static_cast<uint8_t>(bitfield::bit(f6x90.value, D18F6x90_NB_VID_CHANGE_SHIFT));
    m_nb.nbp1Vid = static_cast<int>(bitfield::field(f6x90.value, NB_VID_SHIFT_F6x90, FIELD7_MASK));
    m_nb.nbp0Vid = static_cast<int>(bitfield::field(f3xDC.value, NB_VID_SHIFT_F3xDC, FIELD7_MASK));
    // The register bit reports NBP1, so it is inverted: 1 means NBP0 was not current.
    m_nb.nbp0Current = !bitfield::bit(f6x98.value, D18F6x98_NBP1_CURRENT_SHIFT);
    m_nb.bit28 = bitfield::bit(f6x90.value, D18F6x90_NB_REQUEST_SHIFT);
    m_nb.nbp0DivisorId = static_cast<uint8_t>(bitfield::field(f3xDC.value, NB_DID_SHIFT_F3xDC, FIELD7_MASK));
    m_nb.nbp1DivisorId = static_cast<uint8_t>(bitfield::field(f6x90.value, NB_DID_SHIFT_F6x90, FIELD7_MASK));
}

void RegisterBackupSornPirk::backupCPU(const CPU* cpu)
{
    logDebug << L"Backing up CPU " << cpu->apicId << std::flush;
    // With a last register of C001_006B this makes eight passes, one per P-state MSR.
    for (uint32_t msr = MSR_C001_0064; msr <= m_lastPStateMsr; ++msr) {
        logBackingUpMSR(msr);
        m_store.saveMsr(cpu, msr);
    }
    logBackingUpMSR(MSR_C001_0015);
    m_store.saveMsr(cpu, MSR_C001_0015);
    m_startup.save(cpu);
}

bool RegisterBackupSornPirk::restore()
{
    // The registers go first, since a core should be asked for a state only once its definition is
    // back. The result is kept aside so that a failure does not suppress the requests.
    const bool restored = restoreRegisters();
    return m_startup.requestAndConfirmAll(MSR_C001_0064, m_lastPStateMsr) && restored;
}

bool RegisterBackupSornPirk::restoreRegisters() const
{
    bool restored = true;
    for (const auto& entry : m_store.cpus())
        restored = m_store.restoreMsrs(entry.second) && restored;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci)
        return restored;
    const PCIAccess access(pci);
    // No saved node means there are no divisor ids to put back, so no table is built.
    if (!m_store.nodes().empty())
        restored = restoreNBTable() && restored;
    // Has to come before the last loop: once the saved D18F6x90 and D18F3xDC are back, the
    // comparison with the saved VIDs would find no difference and bit 30 would not be set.
    restored = markVidChange(access) && restored;
    for (const auto& entry : m_store.nodes()) {
        const RegisterBackupStore::SavedNode& saved = entry.second;
        if (saved.extended.empty())
            continue;
        // Must precede restoreExtended, which writes the saved D18F4x15C that a set BoostLock
        // would refuse.
        restored = restoreBoostLock(saved.node) && restored;
        restored = m_store.restoreExtended(saved) && restored;
    }
    for (const auto& entry : m_store.nodes())
        restored = m_store.restoreRegisters(entry.second) && restored;
    // Comes last because the saved D18F6x90 goes back in the loop above and would overwrite the
    // request bits set here.
    return requestSavedNBPState(access) && restored;
}

bool RegisterBackupSornPirk::restorePStates()
{
    // Starts at C001_0064, so the kept C001_0015 is not written.
    return restoreFirmwarePart(m_store, m_startup, MSR_C001_0064, m_lastPStateMsr);
}

// The saved divisor ids go back through the NB table; no table list is made when D18F6x90
// bit 31 says the processor has no NB P-states, and the step needs both divisor ids.
bool RegisterBackupSornPirk::restoreNBTable() const
{
    // The divisor of NBP0 comes from D18F3xDC and that of NBP1 from D18F6x90; with either one
    // missing the step is skipped and counts as success.
    if (!m_nb.hasF6x90 || !m_nb.hasF3xDC)
        return true;
    const NBPStateTableListFactoryParam param(m_accessor, NB_TABLE_MODE_ACTIVE);
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables(
        FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(*m_accessor, param));
    // No table is not an error: there is nothing to restore.
    if (!tables || tables->empty() || !tables->front())
        return true;
    NBPStateTable& table = *tables->front();
    // A state whose register could not be read holds VID 0 (1.55 V): the whole step is skipped
    // rather than write it, or half the table.
    for (const NBPState* state : table) {
        // The cast gives null for a state of another type, which is treated like one that was not
        // read.
        const NBPStateSornPirk* nb = dynamic_cast<const NBPStateSornPirk*>(state);
        if (!nb || !nb->wasRead()) {
            logWarn << L"NB P-state table not restored: an NB P-state register could not be read" << std::flush;
            return false;
        }
    }
    for (NBPState* state : table) {
        // The loop above has checked the type of every state, which is what permits the
        // static_cast.
        NBPStateSornPirk* nb = static_cast<NBPStateSornPirk*>(state);
        // Only the divisor ids of states 0 and 1 are replaced; the rest of the table stays as it
        // was read from the registers.
        if (nb->index() == 0)
            nb->setDivisorId(m_nb.nbp0DivisorId);
        else if (nb->index() == 1)
            nb->setDivisorId(m_nb.nbp1DivisorId);
    }
    if (!table.apply()) {
        logWarn << L"NB P-state table not restored: writing it failed" << std::flush;
        return false;
    }
    return true;
}

// When an NB VID differs from its saved value, D18F6x90 bit 30 is set before the saved
// registers go back.
bool RegisterBackupSornPirk::markVidChange(const PCIAccess& access) const
{
    if (!m_nb.hasF6x90 || !m_nb.hasF3xDC)
        return true;
    // A unique_lock rather than a lock_guard, so that it can be released before the log lines are
    // written.
    std::unique_lock<std::mutex> lock(NodeRegisterLock::forDevice(NB_DEVICE));
    PCIRegister f6x90, f3xDC;
    f6x90.initF6x90();
    f3xDC.initF3xDC();
    // Both registers are needed, as each holds the VID of one NB P-state.
    if (!access.readF6(NB_BUS, NB_DEVICE, f6x90) || !access.readF3(NB_BUS, NB_DEVICE, f3xDC)) {
        lock.unlock();
        logWarn << L"NB VID change not checked: reading D18F6x90 or D18F3xDC failed" << std::flush;
        return false;
    }
    // Both VIDs must match to skip the mark. With saved VIDs 0x20 and 0x18, live values of 0x20
    // and 0x1A still set bit 30.
    if (static_cast<int>(bitfield::field(f6x90.value, NB_VID_SHIFT_F6x90, FIELD7_MASK)) == m_nb.nbp1Vid
        && static_cast<int>(bitfield::field(f3xDC.value, NB_VID_SHIFT_F3xDC, FIELD7_MASK)) == m_nb.nbp0Vid)
        return true;
    // Only the mark is added to the value just read; the saved VIDs themselves follow with the
    // node registers.
    f6x90.value |= 1u << D18F6x90_NB_VID_CHANGE_SHIFT;
    const bool written = access.writeF6(NB_BUS, NB_DEVICE, f6x90);
    lock.unlock();
    if (!written)
        logWarn << L"NB VID change not marked: writing D18F6x90 failed" << std::flush;
    return written;
}

// A BoostLock that was clear at backup and is set now is cleared first, so that the saved
// value that follows is accepted.
bool RegisterBackupSornPirk::restoreBoostLock(const Node* node) const
{
    PCI* pci = m_accessor->pci();
    const uint8_t device = RegisterBackupStore::deviceOf(node);
    // Doubles as the result: null means success. It points to string literals, so it stays valid
    // after the lock's scope ends.
    const wchar_t* failure = nullptr;
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
        uint32_t value = 0;
        // A failed read matters only when the lock was clear at backup. If it was set then, there
        // would be nothing to clear, and the step succeeds.
        if (!pci->readExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C, value))
            failure = m_savedBoostLock == 0 ? L"reading D18F4x15C failed" : nullptr;
        else if (m_savedBoostLock == 0 && bitfield::bit(value, BOOSTLOCK_SHIFT)
                 && !pci->writeExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C,
                                     value & ~(1u << BOOSTLOCK_SHIFT)))
            failure = L"writing D18F4x15C failed";
    }
    // Logged once the node's register lock is released.
    if (failure)
        logWarn << L"BoostLock of node " << node->id << L" not cleared: " << failure << std::flush;
    return failure == nullptr;
}

// Brings the saved NB P-state back: bit 30 as saved, then a request for the state that was
// current (bits 29 and 28), then bit 28 as saved.
bool RegisterBackupSornPirk::requestSavedNBPState(const PCIAccess& access) const
{
    const uint32_t bit30 = 1u << D18F6x90_NB_VID_CHANGE_SHIFT;
    const uint32_t bit29 = 1u << D18F6x90_NB_PSTATE_SHIFT;
    const uint32_t bit28 = 1u << D18F6x90_NB_REQUEST_SHIFT;
    bool requested = true;
    // Bit 30 is written by itself first, so the state request that follows goes out with the saved
    // setting already in place.
    if (m_nb.hasF6x90)
        requested = updateF6x90(access, bit30, m_nb.bit30 ? bit30 : 0) && requested;
    // Both bits are cleared and bit 28 is always set again: NBP0 gives 0x10000000, NBP1 gives
    // 0x30000000. Without the D18F6x98 reading the former state is unknown, so no request is made.
    if (m_nb.hasF6x98)
        requested = updateF6x90(access, bit29 | bit28, (m_nb.nbp0Current ? 0 : bit29) | bit28) && requested;
    // The request above leaves bit 28 set, so its saved value has to be put back afterwards.
    if (m_nb.hasF6x90)
        requested = updateF6x90(access, bit28, m_nb.bit28 ? bit28 : 0) && requested;
    if (!requested)
        logWarn << L"NB P-state not requested back: D18F6x90 could not be updated" << std::flush;
    return requested;
}

// Read-modify-write under the node's register lock. The clear mask is applied before the set mask,
// so a bit in both ends up set: 0x60000000 with clear 0x30000000 and set 0x10000000 becomes
// 0x50000000. Callers must not hold the lock already, as std::mutex is not recursive.
bool RegisterBackupSornPirk::updateF6x90(const PCIAccess& access, uint32_t clear, uint32_t set) const
{
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NB_DEVICE));
    PCIRegister reg;
    reg.initF6x90();
    // Nothing is written after a failed read, since the other bits of the register would be
    // unknown.
    if (!access.readF6(NB_BUS, NB_DEVICE, reg))
        return false;
    reg.value = (reg.value & ~clear) | set;
    return access.writeF6(NB_BUS, NB_DEVICE, reg);
}
