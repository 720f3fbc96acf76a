/*
 * Runs the parts of a boost model that do not depend on a register layout, calling back into the
 * family class for node ids, reads and writes. The family's constructor calls readAtStart, which
 * fills the model and takes two NumBoostStates baselines: one stays as it is, the other is renewed
 * by snapshotNumBoostStates. A configuration load applies the subtree first and reads the hardware
 * back afterwards.
 */
#include "features/CPUBoostSettingsBase.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "features/CPUBoostSettingsErr.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

CPUBoostSettingsBase::CPUBoostSettingsBase(SystemAccessor* accessor)
    : m_accessor(accessor), m_registers(accessor), m_changed(false)
{
}

// The reads are virtual, so this must run from the family's constructor: while the base
// constructor runs, the overrides cannot be reached yet.
void CPUBoostSettingsBase::readAtStart()
{
    readCoreBoost();
    readNodeBoost();
    for (int id : boostNodeIds()) {
        m_numBoostStatesAtStart[id] = numBoostStates(id);
        m_numBoostStatesSnapshot[id] = numBoostStates(id);
    }
}

bool CPUBoostSettingsBase::loadFromConfig()
{
    // An exception from applyConfig, such as one for a value too wide, leaves here at once and
    // skips the read-back.
    const bool ok = applyConfig();
    readNodeBoost();
    readCoreBoost();
    return ok;
}

void CPUBoostSettingsBase::clearChanged()
{
    m_changed = false;
}

bool CPUBoostSettingsBase::isChanged()
{
    return m_changed;
}

std::vector<int> CPUBoostSettingsBase::boostNodeIds() const
{
    return {0};
}

bool CPUBoostSettingsBase::isNumBoostStatesUnchanged()
{
    for (int id : boostNodeIds()) {
        if (numBoostStates(id) != m_numBoostStatesAtStart[id])
            return false;
    }
    return true;
}

void CPUBoostSettingsBase::snapshotNumBoostStates()
{
    for (int id : boostNodeIds())
        m_numBoostStatesSnapshot[id] = numBoostStates(id);
}

bool CPUBoostSettingsBase::numBoostStatesChangedSinceSnapshot()
{
    for (int id : boostNodeIds()) {
        auto snapshot = m_numBoostStatesSnapshot.find(id);
        // A node that has no snapshot yet counts as changed.
        if (snapshot == m_numBoostStatesSnapshot.end() || snapshot->second != numBoostStates(id))
            return true;
    }
    return false;
}

void CPUBoostSettingsBase::readCpbDisOfEveryCPU()
{
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        if (m_registers.readCpbDis(cpu, value))
            cpbDisOf(*cpu) = value;
        else
            logWarn << L"Boost: C001_0015 of CPU " << cpu->apicId << L" could not be read" << std::flush;
    }
}

bool CPUBoostSettingsBase::writeCpbDisOfEveryCPU()
{
    bool written = true;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        // A failure is noted and the loop goes on, so the remaining CPUs still get their value.
        if (!m_registers.writeCpbDis(cpu, cpbDisOf(*cpu))) {
            logWarn << L"Boost: CpbDis of CPU " << cpu->apicId << L" not written" << std::flush;
            written = false;
        }
    }
    return written;
}

bool CPUBoostSettingsBase::tryWriteNodeBoost()
{
    // Exceptions of other types pass through to the caller.
    try {
        return writeNodeBoost();
    } catch (const CPUBoostSettingsErr&) {
        return false;
    }
}

void CPUBoostSettingsBase::refuseWiderThanField(std::initializer_list<LoadedField> fields, int nodeId)
{
    for (const LoadedField& field : fields) {
        if (!BoostRegisterAccess::fits(field.loaded, field.high, field.low)) {
            // The cursor goes back to the root for whoever reads on.
            Configuration::instance().size();
            // The largest value is all ones over the field's width: bits 4 to 2 give (1 << 3) - 1
            // = 7. The 64-bit one keeps the shift defined for a field of 32 bits.
            throw ConfigException::tooWide(std::string(ConfigKeys::BOOST_SETTINGS) + "/"
                                               + ConfigKeys::numbered(ConfigKeys::BOOST_NODE, nodeId) + "/" + field.key,
                                           field.loaded, (1ull << (field.high - field.low + 1)) - 1);
        }
    }
}
