/*
 * Keeps a model of the node 0 boost register and of one CpbDis flag per APIC ID, and moves it
 * between the hardware and the configuration. Reads fill the model and then save it; writes take
 * the model to the registers. A load first gathers the configuration into Loaded and checks field
 * widths, so a bad file is met before any register is touched. It then applies NumBoostStates, the
 * lock, BoostSrc and CpbDis in that order, and goes on only while each step succeeds.
 */
#include "features/CPUBoostSettingsVesk.h"

#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsErr.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>
#include <vector>

namespace {

constexpr unsigned int BOOSTLOCK_BIT = 31;
constexpr unsigned int NUMBOOSTSTATES_BIT = 2;
constexpr unsigned int BOOSTSRC_HIGH = 1;
constexpr unsigned int BOOSTSRC_LOW = 0;

using R = BoostRegisterAccess;

const char* const LOCK_REFUSED = "Not able to set boost lock";

} // namespace

// Holds the values of one load apart from the model, so that an incomplete configuration can be
// dropped without a trace.
struct CPUBoostSettingsVesk::Loaded
{
    unsigned int numBoostStates = 0;
    unsigned int boostSrc = 0;
    bool boostLock = false;
    bool nodeKeys = false;  // whether the file holds a value of a D18F4x15C key
    std::vector<std::pair<int, bool>> cpbDis;  // APIC ID, value
};

CPUBoostSettingsVesk::CPUBoostSettingsVesk(SystemAccessor* accessor) : CPUBoostSettingsNode0(accessor)
{
    // Started here because virtual calls made during a base constructor would not reach this
    // class's overrides, and m_cpbDis would not exist yet.
    readAtStart();
}

bool& CPUBoostSettingsVesk::cpbDisOf(const CPU& cpu)
{
    // An APIC ID not yet in the map gets an entry of false. The reference stays valid when further
    // entries are added.
    return m_cpbDis[cpu.apicId];
}

bool CPUBoostSettingsVesk::readCoreBoost()
{
    readCpbDisOfEveryCPU();
    saveToConfig();
    return true;
}

bool CPUBoostSettingsVesk::readNodeBoost()
{
    uint32_t v = 0;
    // The outcome is kept because saving and loading the configuration both depend on it.
    m_nodeBoostRead = m_registers.readNode(NODE0, R::D18F4x15C, v);
    if (m_nodeBoostRead) {
        // Current and requested values are set together, so a request not yet written is dropped.
        // Example: 0x80000005 gives lock set, BoostSrc 1 and NumBoostStates 1.
        m_currentBoostLock = m_requestedBoostLock = R::field(v, BOOSTLOCK_BIT, BOOSTLOCK_BIT) != 0;
        m_boostSrc = R::field(v, BOOSTSRC_HIGH, BOOSTSRC_LOW);
        m_currentNumBoostStates = m_requestedNumBoostStates = R::field(v, NUMBOOSTSTATES_BIT, NUMBOOSTSTATES_BIT);
    } else {
        // The previous values stay: a failed read is no value.
        m_requestedBoostLock = m_currentBoostLock;
        m_requestedNumBoostStates = m_currentNumBoostStates;
        logWarn << L"Boost: D18F4x15C could not be read" << std::flush;
    }
    saveToConfig();
    return true;
}

bool CPUBoostSettingsVesk::writeCoreBoost()
{
    return writeCpbDisOfEveryCPU();
}

bool CPUBoostSettingsVesk::writeNodeBoost()
{
    // Checked before the mutex is taken and before any register access.
    if (!nodeBoostWritable())
        return false;
    {
        // One read-modify-write of the node register, the lock handshake included.
        std::unique_lock<std::mutex> lock(NodeRegisterLock::forNode(NODE0));
        uint32_t v = 0;
        if (!m_registers.readNode(NODE0, R::D18F4x15C, v)) {
            // Logged outside the leaf lock.
            lock.unlock();
            logWarn << L"Boost: D18F4x15C could not be read; nothing written" << std::flush;
            return false;
        }
        // The lock handshake comes first; BoostSrc and NumBoostStates are written only if it
        // succeeds.
        if (writeRequestedLock(v)) {
            m_currentBoostLock = m_requestedBoostLock;
            v = R::withField(v, BOOSTSRC_HIGH, BOOSTSRC_LOW, m_boostSrc);
            // While the lock is set, bit 2 keeps the value just read. The mask cuts the request to
            // the one bit of the field.
            if (!m_currentBoostLock)
                v = R::withField(v, NUMBOOSTSTATES_BIT, NUMBOOSTSTATES_BIT, m_requestedNumBoostStates & 1u);
            // Set before the write, so it stays set even when writeNode returns false.
            m_changed = true;
            return m_registers.writeNode(NODE0, R::D18F4x15C, v);
        }
    }
    // Reached only when the lock was refused. The scope above has ended, so the node mutex is free
    // during the reread, which brings the model back to the hardware state before the throw.
    m_requestedBoostLock = m_currentBoostLock;
    readNodeBoost();
    throw CPUBoostSettingsErr(LOCK_REFUSED, 0);
}

void CPUBoostSettingsVesk::saveToConfig()
{
    for (const CPU* cpu : m_accessor->topology()->cpus())
        BoostSettingsConfig::cpu(cpu, ConfigKeys::CPB_DIS).setValue<bool>(m_cpbDis[cpu->apicId]);
    typedef BoostSettingsConfig K;
    K::storeNode(NODE0, ConfigKeys::BOOST_LOCK, m_nodeBoostRead, m_currentBoostLock);
    K::storeNode(NODE0, ConfigKeys::BOOST_SRC, m_nodeBoostRead, m_boostSrc);
    K::storeNode(NODE0, ConfigKeys::NUM_BOOST_STATES, m_nodeBoostRead, m_currentNumBoostStates);
}

// Every key is read before anything is written, so a file that lacks a CpbDis changes nothing.
// A D18F4x15C key without a value (unread where the file was saved) leaves its field as it is.
bool CPUBoostSettingsVesk::readConfig(Loaded& loaded)
{
    typedef BoostSettingsConfig K;
    loaded.numBoostStates = m_currentNumBoostStates;
    loaded.boostSrc = m_boostSrc;
    loaded.boostLock = m_currentBoostLock;
    loaded.nodeKeys = K::read(K::node(NODE0, ConfigKeys::NUM_BOOST_STATES), loaded.numBoostStates);
    // The read stands left of the || so that it runs even when an earlier key was found; the other
    // order would skip it.
    loaded.nodeKeys = K::read(K::node(NODE0, ConfigKeys::BOOST_SRC), loaded.boostSrc) || loaded.nodeKeys;
    loaded.nodeKeys = K::read(K::node(NODE0, ConfigKeys::BOOST_LOCK), loaded.boostLock) || loaded.nodeKeys;
    bool ok = true;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        // After the first missing value the remaining keys are no longer read. Their entries hold
        // false, and both callers ignore them when the result is false.
        ok = ok && BoostSettingsConfig::read(BoostSettingsConfig::cpu(cpu, ConfigKeys::CPB_DIS), value);
        loaded.cpbDis.emplace_back(cpu->apicId, value);
    }
    return ok;
}

// NumBoostStates is only written while the lock is clear: a set lock is cleared for the
// moment and set again afterwards.
bool CPUBoostSettingsVesk::applyNumBoostStatesAndLock(const Loaded& loaded)
{
    bool ok = true;
    // Example: with the lock set, a change from 0 to 1 asks for three writes: lock clear, value 1,
    // lock set.
    if (loaded.numBoostStates != m_currentNumBoostStates) {
        bool wasLocked = false;
        if (m_currentBoostLock) {
            m_requestedBoostLock = false;
            ok = tryWriteNodeBoost();
            // Stays false when the unlocking failed, since there is then no lock to restore.
            wasLocked = ok;
        }
        if (ok) {
            m_requestedNumBoostStates = loaded.numBoostStates;
            ok = tryWriteNodeBoost();
        }
        // The lock is restored whatever became of the value, never left open.
        if (wasLocked) {
            m_requestedBoostLock = true;
            // The write stands left of the && so that it runs even after the value failed.
            ok = tryWriteNodeBoost() && ok;
        }
    }
    if (ok && loaded.boostLock != m_currentBoostLock) {
        m_requestedBoostLock = loaded.boostLock;
        ok = tryWriteNodeBoost();
    }
    return ok;
}

bool CPUBoostSettingsVesk::applyRest(const Loaded& loaded)
{
    // BoostSrc needs no open lock, so it can follow the final lock state. CpbDis is written only
    // if this node write succeeds.
    m_boostSrc = loaded.boostSrc;
    if (!tryWriteNodeBoost())
        return false;
    return applyCpbDis(loaded);
}

bool CPUBoostSettingsVesk::applyCpbDis(const Loaded& loaded)
{
    for (const std::pair<int, bool>& entry : loaded.cpbDis)
        m_cpbDis[entry.first] = entry.second;
    return writeCoreBoost();
}

bool CPUBoostSettingsVesk::applyConfig()
{
    Loaded loaded;
    if (!readConfig(loaded)) {
        logWarn << L"Boost: the configuration lacks a boost setting; nothing applied" << std::flush;
        return false;
    }
    // Returns nothing, so it can stop the load only by throwing; it must stay ahead of the first
    // write.
    refuseWiderThanField(loaded);
    // Without a successful node read the model has no true node values to compare with, so only
    // CpbDis is applied.
    if (!m_nodeBoostRead) {
        if (loaded.nodeKeys)
            logLoadLeavesUnreadRegister();
        return applyCpbDis(loaded);
    }
    return applyNumBoostStatesAndLock(loaded) && applyRest(loaded);
}

void CPUBoostSettingsVesk::checkConfig()
{
    // A dry run of the load: an incomplete configuration passes silently here and is reported by
    // applyConfig.
    Loaded loaded;
    if (readConfig(loaded))
        refuseWiderThanField(loaded);
}

void CPUBoostSettingsVesk::refuseWiderThanField(const Loaded& loaded)
{
    // The qualifier is needed because this member hides the base function of the same name. The
    // widths allow 0 to 1 for NumBoostStates and 0 to 3 for BoostSrc.
    CPUBoostSettingsBase::refuseWiderThanField({
        {ConfigKeys::NUM_BOOST_STATES, loaded.numBoostStates, NUMBOOSTSTATES_BIT, NUMBOOSTSTATES_BIT},
        {ConfigKeys::BOOST_SRC, loaded.boostSrc, BOOSTSRC_HIGH, BOOSTSRC_LOW},
    });
}
