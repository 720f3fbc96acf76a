/*
 * Moves boost settings between a model in memory, node 0's registers D18F4x110 and D18F4x15C, and
 * the configuration. Reads fill the model and save it; setters change only the model, and the
 * write methods read a register, replace the model's fields in it and write it back under the
 * node's register lock. A load collects its keys in a Loaded before it touches the model, then
 * applies the lock-protected group ahead of the rest. When the lock is refused, writeNodeBoost()
 * drops the requested lock and mode, reads the hardware again and throws.
 */
#include "features/CPUBoostSettingsSornPirk.h"

#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsErr.h"
#include "lowlevel/BitField.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>
#include <utility>

namespace {

using R = BoostRegisterAccess;

// D18F4x15C
constexpr unsigned int BOOSTLOCK = 31;
constexpr unsigned int BOOSTENALLCORES = 29;
constexpr unsigned int THROTTLECORETIMER_HIGH = 27, THROTTLECORETIMER_LOW = 24;
// Bit of core 0; core k sits k places higher, so core 3 has ForceBoost at bit 19 and ForceThrottle
// at bit 11.
constexpr unsigned int FORCEBOOST_BASE = 16;
constexpr unsigned int FORCETHROTTLE_BASE = 8;
constexpr unsigned int THROTTLEONECORE = 6;
constexpr unsigned int GNBBOOSTEN = 5;
constexpr unsigned int NUMBOOSTSTATES_HIGH = 4, NUMBOOSTSTATES_LOW = 2;
constexpr unsigned int BOOSTSRC_HIGH = 1, BOOSTSRC_LOW = 0;
// D18F4x110
constexpr unsigned int MINRESTIMER_HIGH = 23, MINRESTIMER_LOW = 16;
constexpr unsigned int FASTCSAMPLETIMER = 12;
constexpr unsigned int CSAMPLETIMER_HIGH = 11, CSAMPLETIMER_LOW = 0;

const char* const LOCK_REFUSED = "Not able to set boost lock.";

} // namespace

// Values of one configuration load, held apart from the model so that applyConfig() can still turn
// the load down with the model's settings unchanged.
struct CPUBoostSettingsSornPirk::Loaded
{
    bool boostLock = false, gnbBoostEn = false, automaticMode = false, boostEnAllCores = false;
    bool throttleOneCore = false;
    unsigned int numBoostStates = 0, minResTimer = 0, boostSrc = 0, throttleCoreTimer = 0;
    unsigned int cSampleTimer = 0, fastCSampleTimer = 0;
    bool nodeKeys = false;  // whether the file holds a value of a D18F4x15C key
    struct Cpu
    {
        unsigned int coreId;
        bool cpbDis, forceBoost, forceThrottle;
    };
    std::vector<Cpu> cpus;
};

CPUBoostSettingsSornPirk::CPUBoostSettingsSornPirk(SystemAccessor* accessor, unsigned int forcedCores)
    : CPUBoostSettingsNode0(accessor),
      m_forcedCores(forcedCores),
      m_appliedMode(STANDARD_MODE),
      m_requestedMode(STANDARD_MODE),
      m_gnbBoostEn(false),
      m_minResTimer(0),
      m_throttleOneCore(false),
      m_boostEnAllCores(false),
      m_cSampleTimer(0),
      m_throttleCoreTimer(0),
      m_fastCSampleTimer(false)
{
    // Runs last, when the members have their initial values. Virtual calls made from here reach
    // this class's overrides, not those of a derived class.
    readAtStart();
}

CPUBoostSettingsSornPirk::CoreFlags& CPUBoostSettingsSornPirk::flagsOf(const CPU& cpu)
{
    // operator[] adds an entry with all flags false for a core id not seen before, and references
    // to map entries stay valid when others are added.
    return m_cores[static_cast<unsigned int>(cpu.coreId)];
}

bool& CPUBoostSettingsSornPirk::cpbDisOf(const CPU& cpu)
{
    return flagsOf(cpu).cpbDis;
}

// A failed read of D18F4x15C leaves the force flags at their former values. It is only logged: the
// result is true either way.
bool CPUBoostSettingsSornPirk::readCoreBoost()
{
    readCpbDisOfEveryCPU();
    uint32_t b = 0;
    if (m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        // Stored under the core ids whether or not a CPU has them.
        for (unsigned int k = 0; k < m_forcedCores; ++k) {
            m_cores[k].forceBoost = bitfield::bit(b, FORCEBOOST_BASE + k);
            m_cores[k].forceThrottle = bitfield::bit(b, FORCETHROTTLE_BASE + k);
        }
    } else {
        logWarn << L"Boost: D18F4x15C could not be read" << std::flush;
    }
    saveToConfig();
    return true;
}

// The two registers are read independently: when one fails, its fields keep their former values
// while the other's are refreshed. The result is true even then; m_nodeBoostRead tells about
// D18F4x15C only.
bool CPUBoostSettingsSornPirk::readNodeBoost()
{
    uint32_t a = 0;
    uint32_t b = 0;
    if (m_registers.readNode(NODE0, R::D18F4x110, a)) {
        // For example, 0x00051064 gives a CSampleTimer of 0x064 = 100, FastCSampleTimer set (bit
        // 12) and a MinResTimer of 5.
        m_cSampleTimer = R::field(a, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW);
        m_fastCSampleTimer = bitfield::bit(a, FASTCSAMPLETIMER);
        m_minResTimer = R::field(a, MINRESTIMER_HIGH, MINRESTIMER_LOW);
    } else {
        logWarn << L"Boost: D18F4x110 could not be read" << std::flush;
    }
    m_nodeBoostRead = m_registers.readNode(NODE0, R::D18F4x15C, b);
    if (m_nodeBoostRead) {
        m_boostEnAllCores = bitfield::bit(b, BOOSTENALLCORES);
        m_currentBoostLock = bitfield::bit(b, BOOSTLOCK);
        m_boostSrc = R::field(b, BOOSTSRC_HIGH, BOOSTSRC_LOW);
        m_gnbBoostEn = bitfield::bit(b, GNBBOOSTEN);
        m_throttleCoreTimer = R::field(b, THROTTLECORETIMER_HIGH, THROTTLECORETIMER_LOW);
        m_throttleOneCore = bitfield::bit(b, THROTTLEONECORE);
        m_currentNumBoostStates = R::field(b, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW);
    } else {
        logWarn << L"Boost: D18F4x15C could not be read" << std::flush;
    }
    // A read drops pending requests for the lock and NumBoostStates. The requested mode is in no
    // register and is not reset here, so writeNodeBoost() does that itself.
    m_requestedBoostLock = m_currentBoostLock;
    m_requestedNumBoostStates = m_currentNumBoostStates;
    saveToConfig();
    return true;
}

// CpbDis is written in both modes, the force bits only while standard mode is the applied one; a
// mode merely requested does not count yet.
bool CPUBoostSettingsSornPirk::writeCoreBoost()
{
    const bool written = writeCpbDisOfEveryCPU();
    if (m_appliedMode != STANDARD_MODE)
        return written;
    // CpbDis has already been written at this point, so false here does not mean that nothing
    // changed.
    if (!nodeBoostWritable())
        return false;
    // The force bits share the register with the node fields and the transition engine.
    std::unique_lock<std::mutex> lock(NodeRegisterLock::forNode(NODE0));
    uint32_t b = 0;
    if (!m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        // Logged outside the leaf lock.
        lock.unlock();
        logWarn << L"Boost: D18F4x15C could not be read; force bits not written" << std::flush;
        return false;
    }
    for (unsigned int k = 0; k < m_forcedCores; ++k) {
        // With two forced cores and b = 0, boosting core 0 and throttling core 1 sets bits 16 and
        // 9, giving 0x00010200. Bits of cores from m_forcedCores up go back as read.
        b = bitfield::withBit(b, FORCEBOOST_BASE + k, m_cores[k].forceBoost);
        b = bitfield::withBit(b, FORCETHROTTLE_BASE + k, m_cores[k].forceThrottle);
    }
    m_changed = true;
    // The register write stands first in the expression so that an earlier CpbDis failure does not
    // skip it; that failure still makes the result false.
    return m_registers.writeNode(NODE0, R::D18F4x15C, b) && written;
}

// One update of both registers under the node's register lock, the lock handshake included.
// False when the lock did not take; `written` tells whether the update reached the registers.
bool CPUBoostSettingsSornPirk::writeNodeRegisters(bool& written)
{
    written = false;
    std::unique_lock<std::mutex> lock(NodeRegisterLock::forNode(NODE0));
    uint32_t a = 0;
    uint32_t b = 0;
    // Both reads must succeed before either register is written, since a and b start at 0 and
    // would otherwise clear the fields this model does not manage.
    if (!m_registers.readNode(NODE0, R::D18F4x110, a) || !m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        // Logged outside the leaf lock.
        lock.unlock();
        logWarn << L"Boost: D18F4x110 or D18F4x15C could not be read; nothing written" << std::flush;
        // True says only that the lock was not refused. `written` is still false, so
        // writeNodeBoost() returns false and does not throw.
        return true;
    }
    // Comes before the field edits because it may replace b with a fresh read, and because the
    // lock then in force decides which fields may be edited.
    if (!writeRequestedLock(b))
        return false;
    if (m_requestedBoostLock && m_requestedMode == AUTOMATIC_MODE) {
        lock.unlock();
        logFatal << L"Boost Lock is true and mode is automatic. Fatal application error." << std::flush;
        return true;
    }
    // Requests become the state in force only after the handshake; writeCoreBoost() goes by this
    // mode when it decides on the force bits.
    m_currentBoostLock = m_requestedBoostLock;
    m_appliedMode = m_requestedMode;
    b = bitfield::withBit(b, BOOSTENALLCORES, m_boostEnAllCores);
    b = R::withField(b, BOOSTSRC_HIGH, BOOSTSRC_LOW, m_boostSrc);
    a = R::withField(a, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW, m_cSampleTimer);
    a = bitfield::withBit(a, FASTCSAMPLETIMER, m_fastCSampleTimer);
    b = R::withField(b, THROTTLECORETIMER_HIGH, THROTTLECORETIMER_LOW, m_throttleCoreTimer);
    b = bitfield::withBit(b, THROTTLEONECORE, m_throttleOneCore);
    // Tests the new lock state: an update that clears the lock carries the group with it, while
    // one that sets the lock sends these three fields back as read.
    if (!m_currentBoostLock) {
        b = bitfield::withBit(b, GNBBOOSTEN, m_gnbBoostEn);
        a = R::withField(a, MINRESTIMER_HIGH, MINRESTIMER_LOW, m_minResTimer);
        b = R::withField(b, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW, m_requestedNumBoostStates);
    }
    m_changed = true;
    // The results are kept in two variables so that a failure on the first register does not skip
    // the second.
    const bool wroteA = m_registers.writeNode(NODE0, R::D18F4x110, a);
    const bool wroteB = m_registers.writeNode(NODE0, R::D18F4x15C, b);
    written = wroteA && wroteB;
    return true;
}

// Has three outcomes: true when both registers were written, false when a register could not be
// read or written, and an exception when the lock was refused.
bool CPUBoostSettingsSornPirk::writeNodeBoost()
{
    if (!nodeBoostWritable())
        return false;
    bool written = false;
    if (writeNodeRegisters(written))
        return written;
    // The register lock was released when writeNodeRegisters() returned, so the reads below run
    // without it. They also replace register values that setters had changed in the model,
    // provided the reads succeed.
    m_requestedBoostLock = m_currentBoostLock;
    m_requestedMode = m_appliedMode;
    readNodeBoost();
    readCoreBoost();
    throw CPUBoostSettingsErr(LOCK_REFUSED, 0);
}

// The lock, NumBoostStates and the mode are saved as in force, not as requested. The other fields
// have a single copy, so a value set but not yet written is saved as well. Keys fed from D18F4x15C
// pass the read flag along; those of D18F4x110 are stored regardless.
void CPUBoostSettingsSornPirk::saveToConfig()
{
    typedef BoostSettingsConfig K;
    const bool read = m_nodeBoostRead;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        const CoreFlags& flags = flagsOf(*cpu);
        K::cpu(cpu, ConfigKeys::CPB_DIS).setValue<bool>(flags.cpbDis);
        K::storeCpu(cpu, ConfigKeys::FORCE_BOOST, read, flags.forceBoost);
        K::storeCpu(cpu, ConfigKeys::FORCE_THROTTLE, read, flags.forceThrottle);
    }
    K::storeNode(NODE0, ConfigKeys::BOOST_LOCK, read, m_currentBoostLock);
    K::storeNode(NODE0, ConfigKeys::NUM_BOOST_STATES, read, m_currentNumBoostStates);
    K::storeNode(NODE0, ConfigKeys::BOOST_SRC, read, m_boostSrc);
    K::storeNode(NODE0, ConfigKeys::GNB_BOOST_EN, read, m_gnbBoostEn);
    BoostSettingsConfig::node(NODE0, ConfigKeys::MIN_RES_TIMER).setValue<unsigned int>(m_minResTimer);
    K::storeNode(NODE0, ConfigKeys::THROTTLE_ONE_CORE, read, m_throttleOneCore);
    K::storeNode(NODE0, ConfigKeys::BOOST_EN_ALL_CORE, read, m_boostEnAllCores);
    BoostSettingsConfig::node(NODE0, ConfigKeys::C_SAMPLE_TIMER).setValue<unsigned int>(m_cSampleTimer);
    // Kept as a number in the configuration; applyRest() takes any value other than 0 as set.
    BoostSettingsConfig::node(NODE0, ConfigKeys::FAST_C_SAMPLE_TIMER)
        .setValue<unsigned int>(BoostSettingsConfig::flagValue(m_fastCSampleTimer));
    K::storeNode(NODE0, ConfigKeys::THROTTLE_CORE_TIMER, read, m_throttleCoreTimer);
    BoostSettingsConfig::node(NODE0, ConfigKeys::AUTOMATIC_MODE).setValue<bool>(m_appliedMode == AUTOMATIC_MODE);
}

// Every key is read before anything is written, so a file that lacks one changes nothing. A
// D18F4x15C key without a value (unread where the file was saved) leaves its field as it is.
bool CPUBoostSettingsSornPirk::readConfig(Loaded& c)
{
    typedef BoostSettingsConfig K;
    // Starts from the model's values, so a key without a value does not make groupDiffers() see a
    // change.
    c.boostLock = m_currentBoostLock;
    c.gnbBoostEn = m_gnbBoostEn;
    c.boostEnAllCores = m_boostEnAllCores;
    c.throttleOneCore = m_throttleOneCore;
    c.numBoostStates = m_currentNumBoostStates;
    c.boostSrc = m_boostSrc;
    c.throttleCoreTimer = m_throttleCoreTimer;
    bool nodeKeys = false;
    // K::read() stands to the left of || so that it runs for every key, even after one has been
    // found.
    for (const auto& key : {std::make_pair(ConfigKeys::BOOST_LOCK, &c.boostLock),
                            std::make_pair(ConfigKeys::GNB_BOOST_EN, &c.gnbBoostEn),
                            std::make_pair(ConfigKeys::BOOST_EN_ALL_CORE, &c.boostEnAllCores),
                            std::make_pair(ConfigKeys::THROTTLE_ONE_CORE, &c.throttleOneCore)})
        nodeKeys = K::read(K::node(NODE0, key.first), *key.second) || nodeKeys;
    for (const auto& key : {std::make_pair(ConfigKeys::NUM_BOOST_STATES, &c.numBoostStates),
                            std::make_pair(ConfigKeys::BOOST_SRC, &c.boostSrc),
                            std::make_pair(ConfigKeys::THROTTLE_CORE_TIMER, &c.throttleCoreTimer)})
        nodeKeys = K::read(K::node(NODE0, key.first), *key.second) || nodeKeys;
    c.nodeKeys = nodeKeys;
    // These four keys are required: the first one that cannot be read makes the result false and
    // skips those after it.
    bool ok = K::read(K::node(NODE0, ConfigKeys::AUTOMATIC_MODE), c.automaticMode)
        && K::read(K::node(NODE0, ConfigKeys::MIN_RES_TIMER), c.minResTimer)
        && K::read(K::node(NODE0, ConfigKeys::C_SAMPLE_TIMER), c.cSampleTimer)
        && K::read(K::node(NODE0, ConfigKeys::FAST_C_SAMPLE_TIMER), c.fastCSampleTimer);
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        const CoreFlags& flags = flagsOf(*cpu);
        Loaded::Cpu entry{static_cast<unsigned int>(cpu->coreId), false, flags.forceBoost, flags.forceThrottle};
        // CpbDis is required for every CPU. The force keys below are optional, and their entries
        // start from the model's flags, so the results of those reads are ignored.
        ok = ok && K::read(K::cpu(cpu, ConfigKeys::CPB_DIS), entry.cpbDis);
        K::read(K::cpu(cpu, ConfigKeys::FORCE_BOOST), entry.forceBoost);
        K::read(K::cpu(cpu, ConfigKeys::FORCE_THROTTLE), entry.forceThrottle);
        c.cpus.push_back(entry);
    }
    return ok;
}

// The lock-protected group: NumBoostStates, GnbBoostEn, MinResTimer and the mode.
bool CPUBoostSettingsSornPirk::groupDiffers(const Loaded& c) const
{
    // For example, a file with NumBoostStates 3 against 2 in force differs: applyConfig() then
    // rejects the load if the lock is set, and calls applyGroup() if it is clear.
    return c.numBoostStates != m_currentNumBoostStates || c.gnbBoostEn != m_gnbBoostEn ||
           c.minResTimer != m_minResTimer || c.automaticMode != (m_appliedMode == AUTOMATIC_MODE);
}

bool CPUBoostSettingsSornPirk::applyGroup(const Loaded& c)
{
    m_requestedNumBoostStates = c.numBoostStates;
    m_gnbBoostEn = c.gnbBoostEn;
    m_minResTimer = c.minResTimer;
    m_requestedMode = c.automaticMode ? AUTOMATIC_MODE : STANDARD_MODE;
    // The node write goes first because it puts the requested mode in force, and writeCoreBoost()
    // below writes the force bits only if that mode is standard.
    if (!tryWriteNodeBoost())
        return false;
    for (const Loaded::Cpu& cpu : c.cpus) {
        m_cores[cpu.coreId].forceBoost = cpu.forceBoost;
        m_cores[cpu.coreId].forceThrottle = cpu.forceThrottle;
    }
    return writeCoreBoost();
}

// Writes the node registers again with the fields outside the group; the group's fields already
// match the file by now. CpbDis enters the model only after that write has succeeded.
bool CPUBoostSettingsSornPirk::applyRest(const Loaded& c)
{
    m_boostSrc = c.boostSrc;
    m_throttleCoreTimer = c.throttleCoreTimer;
    m_boostEnAllCores = c.boostEnAllCores;
    m_cSampleTimer = c.cSampleTimer;
    m_fastCSampleTimer = c.fastCSampleTimer != 0;
    m_throttleOneCore = c.throttleOneCore;
    if (!tryWriteNodeBoost())
        return false;
    for (const Loaded::Cpu& cpu : c.cpus)
        m_cores[cpu.coreId].cpbDis = cpu.cpbDis;
    return writeCoreBoost();
}

// Checks the widths without writing a register. A configuration that lacks a required key is
// passed over silently here; applyConfig() is what logs it.
void CPUBoostSettingsSornPirk::checkConfig()
{
    Loaded c;
    if (readConfig(c))
        refuseWiderThanField(c);
}

void CPUBoostSettingsSornPirk::refuseWiderThanField(const Loaded& c)
{
    // Each row gives a value and the bounds of its field: NumBoostStates in [4:2] has three bits
    // and holds at most 7, CSampleTimer in [11:0] at most 4095. FastCSampleTimer needs no row, as
    // it is reduced to a flag.
    CPUBoostSettingsBase::refuseWiderThanField({
        {ConfigKeys::NUM_BOOST_STATES, c.numBoostStates, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW},
        {ConfigKeys::MIN_RES_TIMER, c.minResTimer, MINRESTIMER_HIGH, MINRESTIMER_LOW},
        {ConfigKeys::BOOST_SRC, c.boostSrc, BOOSTSRC_HIGH, BOOSTSRC_LOW},
        {ConfigKeys::THROTTLE_CORE_TIMER, c.throttleCoreTimer, THROTTLECORETIMER_HIGH, THROTTLECORETIMER_LOW},
        {ConfigKeys::C_SAMPLE_TIMER, c.cSampleTimer, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW},
    });
}

bool CPUBoostSettingsSornPirk::applyConfig()
{
    Loaded c;
    if (!readConfig(c)) {
        logWarn << L"Boost: the configuration lacks a boost setting; nothing applied" << std::flush;
        return false;
    }
    refuseWiderThanField(c);
    // Without a successful read of D18F4x15C only CpbDis is applied, and the D18F4x110 values of
    // the file are left out too. The warning appears only if the file has a value for the unread
    // register.
    if (!m_nodeBoostRead) {
        if (c.nodeKeys)
            logLoadLeavesUnreadRegister();
        for (const Loaded::Cpu& cpu : c.cpus)
            m_cores[cpu.coreId].cpbDis = cpu.cpbDis;
        return writeCpbDisOfEveryCPU();
    }
    // The lock is never changed by loading, and nothing of the group while it is set.
    bool ok = !(c.boostLock && c.automaticMode) && c.boostLock == m_currentBoostLock &&
              !(m_currentBoostLock && groupDiffers(c));
    // The group is written only when it differs. A file that asks for the lock while it is clear
    // has already set ok to false, so neither step runs.
    if (ok && groupDiffers(c))
        ok = applyGroup(c);
    return ok && applyRest(c);
}
