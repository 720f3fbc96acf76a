#include "features/CPUBoostSettingsSornPirk.h"

#include "app/LogStream.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsErr.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

namespace {

using R = BoostRegisterAccess;

constexpr int NODE0 = 0;

// D18F4x15C
constexpr unsigned int BOOSTLOCK = 31;
constexpr unsigned int BOOSTENALLCORES = 29;
constexpr unsigned int THROTTLECORETIMER_HIGH = 27, THROTTLECORETIMER_LOW = 24;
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

bool bit(uint32_t value, unsigned int n)
{
    return R::field(value, n, n) != 0;
}

uint32_t withBit(uint32_t value, unsigned int n, bool set)
{
    return R::withField(value, n, n, set ? 1u : 0u);
}

} // namespace

struct CPUBoostSettingsSornPirk::Loaded
{
    bool boostLock = false, gnbBoostEn = false, automaticMode = false, boostEnAllCores = false;
    bool throttleOneCore = false;
    unsigned int numBoostStates = 0, minResTimer = 0, boostSrc = 0, throttleCoreTimer = 0;
    unsigned int cSampleTimer = 0, fastCSampleTimer = 0;
    struct Cpu
    {
        unsigned int coreId;
        bool cpbDis, forceBoost, forceThrottle;
    };
    std::vector<Cpu> cpus;
};

CPUBoostSettingsSornPirk::CPUBoostSettingsSornPirk(SystemAccessor* accessor, unsigned int forcedCores,
                                                   bool readCoreBoostSaves)
    : m_accessor(accessor),
      m_registers(accessor),
      m_forcedCores(forcedCores),
      m_readCoreBoostSaves(readCoreBoostSaves),
      m_appliedMode(STANDARD_MODE),
      m_requestedMode(STANDARD_MODE),
      m_currentBoostLock(false),
      m_requestedBoostLock(false),
      m_gnbBoostEn(false),
      m_minResTimer(0),
      m_currentNumBoostStates(0),
      m_requestedNumBoostStates(0),
      m_throttleOneCore(false),
      m_boostEnAllCores(false),
      m_cSampleTimer(0),
      m_throttleCoreTimer(0),
      m_boostSrc(0),
      m_fastCSampleTimer(false),
      m_numBoostStatesAtStart(0),
      m_numBoostStatesSnapshot(0),
      m_changed(false)
{
    readCoreBoost();
    readNodeBoost();
    m_numBoostStatesAtStart = m_currentNumBoostStates;
    m_numBoostStatesSnapshot = m_currentNumBoostStates;
}

CPUBoostSettingsSornPirk::CoreFlags& CPUBoostSettingsSornPirk::flagsOf(const CPU& cpu)
{
    return m_cores[static_cast<unsigned int>(cpu.coreId)];
}

bool CPUBoostSettingsSornPirk::readCoreBoost()
{
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        if (m_registers.readCpbDis(cpu, value))
            flagsOf(*cpu).cpbDis = value;
        else
            logWarn << L"Boost: C001_0015 of CPU " << cpu->apicId << L" could not be read" << std::flush;
    }
    uint32_t b = 0;
    if (m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        // Stored under the core ids whether or not a CPU has them.
        for (unsigned int k = 0; k < m_forcedCores; ++k) {
            m_cores[k].forceBoost = bit(b, FORCEBOOST_BASE + k);
            m_cores[k].forceThrottle = bit(b, FORCETHROTTLE_BASE + k);
        }
    } else {
        logWarn << L"Boost: D18F4x15C could not be read" << std::flush;
    }
    if (m_readCoreBoostSaves)
        saveToConfig();
    return true;
}

bool CPUBoostSettingsSornPirk::readNodeBoost()
{
    uint32_t a = 0;
    uint32_t b = 0;
    if (m_registers.readNode(NODE0, R::D18F4x110, a)) {
        m_cSampleTimer = R::field(a, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW);
        m_fastCSampleTimer = bit(a, FASTCSAMPLETIMER);
        m_minResTimer = R::field(a, MINRESTIMER_HIGH, MINRESTIMER_LOW);
    } else {
        logWarn << L"Boost: D18F4x110 could not be read" << std::flush;
    }
    if (m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        m_boostEnAllCores = bit(b, BOOSTENALLCORES);
        m_currentBoostLock = bit(b, BOOSTLOCK);
        m_boostSrc = R::field(b, BOOSTSRC_HIGH, BOOSTSRC_LOW);
        m_gnbBoostEn = bit(b, GNBBOOSTEN);
        m_throttleCoreTimer = R::field(b, THROTTLECORETIMER_HIGH, THROTTLECORETIMER_LOW);
        m_throttleOneCore = bit(b, THROTTLEONECORE);
        m_currentNumBoostStates = R::field(b, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW);
    } else {
        logWarn << L"Boost: D18F4x15C could not be read" << std::flush;
    }
    m_requestedBoostLock = m_currentBoostLock;
    m_requestedNumBoostStates = m_currentNumBoostStates;
    saveToConfig();
    return true;
}

bool CPUBoostSettingsSornPirk::writeCoreBoost()
{
    bool written = true;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        if (!m_registers.writeCpbDis(cpu, flagsOf(*cpu).cpbDis)) {
            logWarn << L"Boost: CpbDis of CPU " << cpu->apicId << L" not written" << std::flush;
            written = false;
        }
    }
    if (m_appliedMode != STANDARD_MODE)
        return written;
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
        b = withBit(b, FORCEBOOST_BASE + k, m_cores[k].forceBoost);
        b = withBit(b, FORCETHROTTLE_BASE + k, m_cores[k].forceThrottle);
    }
    m_changed = true;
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
    if (!m_registers.readNode(NODE0, R::D18F4x110, a) || !m_registers.readNode(NODE0, R::D18F4x15C, b)) {
        // Logged outside the leaf lock.
        lock.unlock();
        logWarn << L"Boost: D18F4x110 or D18F4x15C could not be read; nothing written" << std::flush;
        return true;
    }
    if (m_requestedBoostLock != m_currentBoostLock) {
        b = withBit(b, BOOSTLOCK, m_requestedBoostLock);
        // A write or re-read that fails counts as a lock that did not take.
        const bool taken = m_registers.writeNode(NODE0, R::D18F4x15C, b) &&
                           m_registers.readNode(NODE0, R::D18F4x15C, b) && bit(b, BOOSTLOCK) == m_requestedBoostLock;
        if (!taken)
            return false;
    }
    if (m_requestedBoostLock && m_requestedMode == AUTOMATIC_MODE) {
        lock.unlock();
        logFatal << L"Boost Lock is true and mode is automatic. Fatal application error." << std::flush;
        return true;
    }
    m_currentBoostLock = m_requestedBoostLock;
    m_appliedMode = m_requestedMode;
    b = withBit(b, BOOSTENALLCORES, m_boostEnAllCores);
    b = R::withField(b, BOOSTSRC_HIGH, BOOSTSRC_LOW, m_boostSrc);
    a = R::withField(a, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW, m_cSampleTimer);
    a = withBit(a, FASTCSAMPLETIMER, m_fastCSampleTimer);
    b = R::withField(b, THROTTLECORETIMER_HIGH, THROTTLECORETIMER_LOW, m_throttleCoreTimer);
    b = withBit(b, THROTTLEONECORE, m_throttleOneCore);
    if (!m_currentBoostLock) {
        b = withBit(b, GNBBOOSTEN, m_gnbBoostEn);
        a = R::withField(a, MINRESTIMER_HIGH, MINRESTIMER_LOW, m_minResTimer);
        b = R::withField(b, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW, m_requestedNumBoostStates);
    }
    m_changed = true;
    const bool wroteA = m_registers.writeNode(NODE0, R::D18F4x110, a);
    const bool wroteB = m_registers.writeNode(NODE0, R::D18F4x15C, b);
    written = wroteA && wroteB;
    return true;
}

bool CPUBoostSettingsSornPirk::writeNodeBoost()
{
    bool written = false;
    if (writeNodeRegisters(written))
        return written;
    m_requestedBoostLock = m_currentBoostLock;
    m_requestedMode = m_appliedMode;
    readNodeBoost();
    readCoreBoost();
    throw CPUBoostSettingsErr(LOCK_REFUSED, 0);
}

void CPUBoostSettingsSornPirk::clearChanged()
{
    m_changed = false;
}

bool CPUBoostSettingsSornPirk::isChanged()
{
    return m_changed;
}

unsigned int CPUBoostSettingsSornPirk::numBoostStates(int)
{
    return m_currentNumBoostStates;
}

bool CPUBoostSettingsSornPirk::isNumBoostStatesUnchanged()
{
    return m_currentNumBoostStates == m_numBoostStatesAtStart;
}

void CPUBoostSettingsSornPirk::snapshotNumBoostStates()
{
    m_numBoostStatesSnapshot = m_currentNumBoostStates;
}

bool CPUBoostSettingsSornPirk::numBoostStatesChangedSinceSnapshot()
{
    return m_currentNumBoostStates != m_numBoostStatesSnapshot;
}

bool CPUBoostSettingsSornPirk::setCpbDis(const CPU& cpu, bool value)
{
    flagsOf(cpu).cpbDis = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setForceBoost(const CPU& cpu, bool value)
{
    flagsOf(cpu).forceBoost = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setForceThrottle(const CPU& cpu, bool value)
{
    flagsOf(cpu).forceThrottle = value;
    return true;
}

bool CPUBoostSettingsSornPirk::cpbDis(const CPU& cpu)
{
    return flagsOf(cpu).cpbDis;
}

bool CPUBoostSettingsSornPirk::forceBoost(const CPU& cpu)
{
    return flagsOf(cpu).forceBoost;
}

bool CPUBoostSettingsSornPirk::forceThrottle(const CPU& cpu)
{
    return flagsOf(cpu).forceThrottle;
}

bool CPUBoostSettingsSornPirk::setStandardMode()
{
    m_requestedMode = STANDARD_MODE;
    return true;
}

bool CPUBoostSettingsSornPirk::setAutomaticMode()
{
    m_requestedMode = AUTOMATIC_MODE;
    return true;
}

bool CPUBoostSettingsSornPirk::setBoostLock(bool value)
{
    m_requestedBoostLock = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setNumBoostStates(unsigned int value)
{
    m_requestedNumBoostStates = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setMinResTimer(unsigned int value)
{
    m_minResTimer = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setGnbBoostEn(bool value)
{
    m_gnbBoostEn = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setThrottleOneCore(bool value)
{
    m_throttleOneCore = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setBoostEnAllCores(bool value)
{
    m_boostEnAllCores = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setCSampleTimer(unsigned int value)
{
    m_cSampleTimer = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setFastCSampleTimer(bool value)
{
    m_fastCSampleTimer = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setThrottleCoreTimer(unsigned int value)
{
    m_throttleCoreTimer = value;
    return true;
}

bool CPUBoostSettingsSornPirk::setBoostSrc(unsigned int value)
{
    m_boostSrc = value;
    return true;
}

void CPUBoostSettingsSornPirk::saveToConfig()
{
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        const CoreFlags& flags = flagsOf(*cpu);
        BoostSettingsConfig::cpu(cpu, "CpbDis").setValue<bool>(flags.cpbDis);
        BoostSettingsConfig::cpu(cpu, "ForceBoost").setValue<bool>(flags.forceBoost);
        BoostSettingsConfig::cpu(cpu, "ForceThrottle").setValue<bool>(flags.forceThrottle);
    }
    BoostSettingsConfig::node(NODE0, "BoostLock").setValue<bool>(m_currentBoostLock);
    BoostSettingsConfig::node(NODE0, "NumBoostStates").setValue<unsigned int>(m_currentNumBoostStates);
    BoostSettingsConfig::node(NODE0, "BoostSrc").setValue<unsigned int>(m_boostSrc);
    BoostSettingsConfig::node(NODE0, "GnbBoostEn").setValue<bool>(m_gnbBoostEn);
    BoostSettingsConfig::node(NODE0, "MinResTimer").setValue<unsigned int>(m_minResTimer);
    BoostSettingsConfig::node(NODE0, "ThrottleOneCore").setValue<bool>(m_throttleOneCore);
    BoostSettingsConfig::node(NODE0, "BoostEnAllCore").setValue<bool>(m_boostEnAllCores);
    BoostSettingsConfig::node(NODE0, "CSampleTimer").setValue<unsigned int>(m_cSampleTimer);
    BoostSettingsConfig::node(NODE0, "FastCSampleTimer")
        .setValue<unsigned int>(BoostSettingsConfig::flagValue(m_fastCSampleTimer));
    BoostSettingsConfig::node(NODE0, "ThrottleCoreTimer").setValue<unsigned int>(m_throttleCoreTimer);
    BoostSettingsConfig::node(NODE0, "AutomaticMode").setValue<bool>(m_appliedMode == AUTOMATIC_MODE);
}

// Every key is read before anything is written, so a file that lacks one changes nothing.
bool CPUBoostSettingsSornPirk::readConfig(Loaded& c)
{
    typedef BoostSettingsConfig K;
    bool ok = K::read(K::node(NODE0, "BoostLock"), c.boostLock) && K::read(K::node(NODE0, "GnbBoostEn"), c.gnbBoostEn) &&
              K::read(K::node(NODE0, "AutomaticMode"), c.automaticMode) &&
              K::read(K::node(NODE0, "BoostEnAllCore"), c.boostEnAllCores) &&
              K::read(K::node(NODE0, "ThrottleOneCore"), c.throttleOneCore) &&
              K::read(K::node(NODE0, "NumBoostStates"), c.numBoostStates) &&
              K::read(K::node(NODE0, "MinResTimer"), c.minResTimer) && K::read(K::node(NODE0, "BoostSrc"), c.boostSrc) &&
              K::read(K::node(NODE0, "ThrottleCoreTimer"), c.throttleCoreTimer) &&
              K::read(K::node(NODE0, "CSampleTimer"), c.cSampleTimer) &&
              K::read(K::node(NODE0, "FastCSampleTimer"), c.fastCSampleTimer);
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        Loaded::Cpu entry{static_cast<unsigned int>(cpu->coreId), false, false, false};
        ok = ok && K::read(K::cpu(cpu, "CpbDis"), entry.cpbDis) && K::read(K::cpu(cpu, "ForceBoost"), entry.forceBoost) &&
             K::read(K::cpu(cpu, "ForceThrottle"), entry.forceThrottle);
        c.cpus.push_back(entry);
    }
    return ok;
}

// A loaded value wider than its field is not cut to fit: the field keeps its value.
void CPUBoostSettingsSornPirk::skipWiderThanField(Loaded& c)
{
    struct Field
    {
        const wchar_t* name;
        unsigned int& loaded;
        unsigned int current;
        unsigned int high, low;
    };
    Field fields[] = {
        {L"NumBoostStates", c.numBoostStates, m_currentNumBoostStates, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW},
        {L"MinResTimer", c.minResTimer, m_minResTimer, MINRESTIMER_HIGH, MINRESTIMER_LOW},
        {L"BoostSrc", c.boostSrc, m_boostSrc, BOOSTSRC_HIGH, BOOSTSRC_LOW},
        {L"ThrottleCoreTimer", c.throttleCoreTimer, m_throttleCoreTimer, THROTTLECORETIMER_HIGH,
         THROTTLECORETIMER_LOW},
        {L"CSampleTimer", c.cSampleTimer, m_cSampleTimer, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW},
    };
    for (Field& field : fields) {
        if (!R::fits(field.loaded, field.high, field.low)) {
            logWarn << L"Boost: " << field.name << L" " << field.loaded << L" does not fit its field; skipped"
                    << std::flush;
            field.loaded = field.current;
        }
    }
}

// The lock-protected group: NumBoostStates, GnbBoostEn, MinResTimer and the mode.
bool CPUBoostSettingsSornPirk::groupDiffers(const Loaded& c) const
{
    return c.numBoostStates != m_currentNumBoostStates || c.gnbBoostEn != m_gnbBoostEn ||
           c.minResTimer != m_minResTimer || c.automaticMode != (m_appliedMode == AUTOMATIC_MODE);
}

bool CPUBoostSettingsSornPirk::tryWriteNodeBoost()
{
    try {
        return writeNodeBoost();
    } catch (const CPUBoostSettingsErr&) {
        return false;
    }
}

bool CPUBoostSettingsSornPirk::applyGroup(const Loaded& c)
{
    m_requestedNumBoostStates = c.numBoostStates;
    m_gnbBoostEn = c.gnbBoostEn;
    m_minResTimer = c.minResTimer;
    m_requestedMode = c.automaticMode ? AUTOMATIC_MODE : STANDARD_MODE;
    if (!tryWriteNodeBoost())
        return false;
    for (const Loaded::Cpu& cpu : c.cpus) {
        m_cores[cpu.coreId].forceBoost = cpu.forceBoost;
        m_cores[cpu.coreId].forceThrottle = cpu.forceThrottle;
    }
    return writeCoreBoost();
}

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

bool CPUBoostSettingsSornPirk::loadFromConfig()
{
    Loaded c;
    if (!readConfig(c)) {
        logWarn << L"Boost: the configuration lacks a boost setting; nothing applied" << std::flush;
        // The subtree gets the hardware's values back in place of the file's.
        readNodeBoost();
        readCoreBoost();
        return false;
    }
    skipWiderThanField(c);
    // The lock is never changed by loading, and nothing of the group while it is set.
    bool ok = !(c.boostLock && c.automaticMode) && c.boostLock == m_currentBoostLock &&
              !(m_currentBoostLock && groupDiffers(c));
    if (ok && groupDiffers(c))
        ok = applyGroup(c);
    if (ok)
        ok = applyRest(c);
    readNodeBoost();
    readCoreBoost();
    return ok;
}
