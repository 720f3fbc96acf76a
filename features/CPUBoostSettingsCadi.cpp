/*
 * Keeps a record per node and a CpbDis entry per CPU, and moves them between the hardware, the
 * model and the configuration. Reads fill the records and copy them to the configuration; setters
 * change the records alone, until a write merges them into freshly read registers. A configuration
 * load goes through a staged copy: all keys are read and checked for width and lock before the
 * records change, and the hardware is written last. The read flags in each record decide which
 * registers take part in any of this.
 */
#include "features/CPUBoostSettingsCadi.h"

#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "features/BoostRegisterAccess.h"
#include "features/BoostSettingsConfig.h"
#include "lowlevel/BitField.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using R = BoostRegisterAccess;

constexpr uint8_t NB_BUS = 0;

// D18F4x15C
constexpr unsigned int BOOSTLOCK = 31;
// Each pair names the highest and lowest bit of a field, both included: 30 to 28 is three bits
// wide and holds 0 to 7.
constexpr unsigned int TDPLIMITPSTATE_HIGH = 30, TDPLIMITPSTATE_LOW = 28;
constexpr unsigned int APMMASTEREN = 7;
constexpr unsigned int NUMBOOSTSTATES_HIGH = 4, NUMBOOSTSTATES_LOW = 2;
constexpr unsigned int BOOSTSRC_HIGH = 1, BOOSTSRC_LOW = 0;
// D18F4x110
constexpr unsigned int MINRESTIMER_HIGH = 20, MINRESTIMER_LOW = 13;
constexpr unsigned int FASTCSAMPLETIMER = 12;
constexpr unsigned int CSAMPLETIMER_HIGH = 11, CSAMPLETIMER_LOW = 0;
// D18F4x16C
constexpr unsigned int CSTATECNT_HIGH = 11, CSTATECNT_LOW = 9;
constexpr unsigned int CSTATEBOOST_HIGH = 8, CSTATEBOOST_LOW = 6;
constexpr unsigned int F16C_BIT2 = 2;

} // namespace

// The staging area of a load: full copies of the node records and the CpbDis values, under the
// same keys as m_nodes and m_cpbDis. Dropping it leaves the model untouched.
struct CPUBoostSettingsCadi::Loaded
{
    std::map<int, NodeRecord> nodes;
    std::vector<std::pair<std::pair<int, int>, bool>> cpbDis;
};

// The accessor is dereferenced here, so it must not be null. By the time readAtStart runs, the
// maps are constructed and its virtual calls reach this class.
CPUBoostSettingsCadi::CPUBoostSettingsCadi(SystemAccessor* accessor)
    : CPUBoostSettingsBase(accessor), m_pci(accessor->pci())
{
    readAtStart();
}

// Replaces the base's default of node 0 alone, so the NumBoostStates comparisons cover each node
// of the topology.
std::vector<int> CPUBoostSettingsCadi::boostNodeIds() const
{
    std::vector<int> ids;
    for (const Node* node : m_accessor->topology()->nodes())
        ids.push_back(node->id);
    return ids;
}

bool& CPUBoostSettingsCadi::cpbDisOf(const CPU& cpu)
{
    return m_cpbDis[keyOf(cpu)];
}

std::pair<int, int> CPUBoostSettingsCadi::keyOf(const CPU& cpu) const
{
    return std::make_pair(cpu.node ? cpu.node->id : 0, cpu.apicId);
}

bool CPUBoostSettingsCadi::readCoreBoost()
{
    readCpbDisOfEveryCPU();
    // This stores the node records too. During readAtStart there are none yet, so the first call
    // stores just the CPU keys.
    saveToConfig();
    return true;
}

// A register whose read fails leaves the record's fields of that register as they were.
bool CPUBoostSettingsCadi::readNodeBoost()
{
    for (const Node* node : m_accessor->topology()->nodes()) {
        // The first access creates the record with its defaults.
        NodeRecord& rec = m_nodes[node->id];
        PCIRegister x, y, z;
        // Here and in writeNode, x, y and z hold D18F4x15C, D18F4x110 and D18F4x16C. The flags are
        // renewed on each read, so a register that fails now is left out of later saves and writes
        // even if an earlier read succeeded.
        rec.x15CRead = m_pci.readF4(NB_BUS, node->device(), x.initF4x15C());
        rec.x110Read = m_pci.readF4(NB_BUS, node->device(), y.initF4x110());
        rec.x16CRead = m_pci.readF4(NB_BUS, node->device(), z.initF4x16C());
        if (rec.x15CRead) {
            // With 0x0000000C in the register, bits 4 to 2 are 011, so NumBoostStates is 3.
            rec.numBoostStates = R::field(x.value, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW);
            rec.boostLock = bitfield::bit(x.value, BOOSTLOCK);
            rec.tdpLimitPState = R::field(x.value, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW);
            rec.apmMasterEn = bitfield::bit(x.value, APMMASTEREN);
            rec.boostSrc = R::field(x.value, BOOSTSRC_HIGH, BOOSTSRC_LOW);
        }
        if (rec.x110Read) {
            rec.minResTimer = R::field(y.value, MINRESTIMER_HIGH, MINRESTIMER_LOW);
            rec.cSampleTimer = R::field(y.value, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW);
            rec.fastCSampleTimer = bitfield::bit(y.value, FASTCSAMPLETIMER);
        }
        if (rec.x16CRead) {
            rec.cStateCnt = R::field(z.value, CSTATECNT_HIGH, CSTATECNT_LOW);
            rec.f16cBit2 = bitfield::bit(z.value, F16C_BIT2);
            rec.cStateBoost = R::field(z.value, CSTATEBOOST_HIGH, CSTATEBOOST_LOW);
        }
    }
    saveToConfig();
    return true;
}

bool CPUBoostSettingsCadi::writeCoreBoost()
{
    return writeCpbDisOfEveryCPU();
}

// One update of the node's three registers under its register lock. Nothing is written when
// a read fails. A register the record holds no value of (never read) is left as it is, and so is
// MinResTimer while the lock beside NumBoostStates is unknown.
bool CPUBoostSettingsCadi::writeNode(int nodeId, NodeRecord& rec)
{
    const uint8_t device = Node::deviceOf(nodeId);
    // Held from the first read to the last write, so that no other holder of this mutex can change
    // a register in between and have its change overwritten.
    std::unique_lock<std::mutex> lock(NodeRegisterLock::forDevice(device));
    PCIRegister x, y, z;
    // The flag is tested first, so a register without a valid record is not even read. One failed
    // read of the others gives up the whole node.
    if ((rec.x15CRead && !m_pci.readF4(NB_BUS, device, x.initF4x15C()))
        || (rec.x110Read && !m_pci.readF4(NB_BUS, device, y.initF4x110()))
        || (rec.x16CRead && !m_pci.readF4(NB_BUS, device, z.initF4x16C()))) {
        // Logged outside the leaf lock.
        lock.unlock();
        logWarn << L"Boost: a boost register of node " << nodeId << L" could not be read; nothing written"
                << std::flush;
        return false;
    }
    // The lock bit comes from the value just read, not from the record, which may be older. If
    // D18F4x15C has no valid record, this is false and MinResTimer keeps the bits read into y.
    const bool unlocked = rec.x15CRead && !bitfield::bit(x.value, BOOSTLOCK);
    if (unlocked) {
        x.value = R::withField(x.value, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW, rec.numBoostStates);
        y.value = R::withField(y.value, MINRESTIMER_HIGH, MINRESTIMER_LOW, rec.minResTimer);
    }
    // The fields from here on are merged whether the node is locked or not. Setters do not limit
    // their values, so withField cuts them: a CStateCnt of 9 (1001) goes into its three bits as 1.
    x.value = R::withField(x.value, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW, rec.tdpLimitPState);
    x.value = bitfield::withBit(x.value, APMMASTEREN, rec.apmMasterEn);
    x.value = R::withField(x.value, BOOSTSRC_HIGH, BOOSTSRC_LOW, rec.boostSrc);
    y.value = R::withField(y.value, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW, rec.cSampleTimer);
    y.value = bitfield::withBit(y.value, FASTCSAMPLETIMER, rec.fastCSampleTimer);
    z.value = R::withField(z.value, CSTATECNT_HIGH, CSTATECNT_LOW, rec.cStateCnt);
    z.value = bitfield::withBit(z.value, F16C_BIT2, rec.f16cBit2);
    z.value = R::withField(z.value, CSTATEBOOST_HIGH, CSTATEBOOST_LOW, rec.cStateBoost);
    // Each register is written on its own, so a failed write does not hold back the next one. A
    // register that is skipped counts as written, so a true result does not mean that all three
    // were.
    const bool wroteX = !rec.x15CRead || m_pci.writeF4(NB_BUS, device, x);
    const bool wroteY = !rec.x110Read || m_pci.writeF4(NB_BUS, device, y);
    const bool wroteZ = !rec.x16CRead || m_pci.writeF4(NB_BUS, device, z);
    const bool unread = !rec.x15CRead || !rec.x110Read || !rec.x16CRead;
    lock.unlock();
    if (unread)
        logWarn << L"Boost: a boost register of node " << nodeId
                << L" could not be read before; it is left as it is" << std::flush;
    return wroteX && wroteY && wroteZ;
}

bool CPUBoostSettingsCadi::writeNodeBoost()
{
    bool written = true;
    // writeNode stands left of the && so that it runs for each node, even after an earlier one
    // failed.
    for (const Node* node : m_accessor->topology()->nodes())
        written = writeNode(node->id, m_nodes[node->id]) && written;
    // Set whether or not the writes succeeded, since some registers may have changed even when one
    // failed.
    m_changed = true;
    return written;
}

void CPUBoostSettingsCadi::saveToConfig()
{
    typedef BoostSettingsConfig K;
    for (const auto& entry : m_nodes) {
        const int id = entry.first;
        const NodeRecord& rec = entry.second;
        // Each key carries the flag of the register its field comes from; with a false flag the
        // key ends up without a value. BoostLock and F16C_BIT2 are not saved.
        K::storeNode(id, ConfigKeys::NUM_BOOST_STATES, rec.x15CRead, rec.numBoostStates);
        K::storeNode(id, ConfigKeys::MIN_RES_TIMER, rec.x110Read, rec.minResTimer);
        K::storeNode(id, ConfigKeys::TDP_LIMIT_PSTATE, rec.x15CRead, rec.tdpLimitPState);
        K::storeNode(id, ConfigKeys::APM_MASTER_EN, rec.x15CRead, rec.apmMasterEn);
        K::storeNode(id, ConfigKeys::BOOST_SRC, rec.x15CRead, rec.boostSrc);
        K::storeNode(id, ConfigKeys::C_SAMPLE_TIMER, rec.x110Read, rec.cSampleTimer);
        K::storeNode(id, ConfigKeys::FAST_C_SAMPLE_TIMER, rec.x110Read, K::flagValue(rec.fastCSampleTimer));
        K::storeNode(id, ConfigKeys::C_STATE_CNT, rec.x16CRead, rec.cStateCnt);
        K::storeNode(id, ConfigKeys::C_STATE_BOOST, rec.x16CRead, rec.cStateBoost);
    }
    for (const CPU* cpu : m_accessor->topology()->cpus())
        K::cpu(cpu, ConfigKeys::CPB_DIS).setValue<bool>(m_cpbDis[keyOf(*cpu)]);
}

// Every key of every node and CPU is read before anything changes. A key without a value
// (its register unread where the file was saved) leaves its field as the record holds it, and
// so does every key of a register this record could not read (logged).
bool CPUBoostSettingsCadi::readConfig(Loaded& loaded)
{
    typedef BoostSettingsConfig K;
    bool ok = true;
    for (const Node* node : m_accessor->topology()->nodes()) {
        const int id = node->id;
        // Working on a copy lets a key without a value keep the current field, and also carries
        // over the read flags that writeNode needs later.
        NodeRecord rec = m_nodes[id];
        // readKeys fills unsigned integers, so the flag makes a detour through one and is turned
        // back into a bool below.
        unsigned int fast = K::flagValue(rec.fastCSampleTimer);
        const bool x15C = readKeys(id, rec.x15CRead, "D18F4x15C",
                                   {{ConfigKeys::NUM_BOOST_STATES, &rec.numBoostStates},
                                    {ConfigKeys::TDP_LIMIT_PSTATE, &rec.tdpLimitPState},
                                    {ConfigKeys::BOOST_SRC, &rec.boostSrc}});
        // This key holds a bool and cannot go through readKeys, so the register's flag is checked
        // here instead.
        if (x15C)
            K::read(K::node(id, ConfigKeys::APM_MASTER_EN), rec.apmMasterEn);
        readKeys(id, rec.x110Read, "D18F4x110",
                 {{ConfigKeys::MIN_RES_TIMER, &rec.minResTimer},
                  {ConfigKeys::C_SAMPLE_TIMER, &rec.cSampleTimer},
                  {ConfigKeys::FAST_C_SAMPLE_TIMER, &fast}});
        readKeys(id, rec.x16CRead, "D18F4x16C",
                 {{ConfigKeys::C_STATE_CNT, &rec.cStateCnt}, {ConfigKeys::C_STATE_BOOST, &rec.cStateBoost}});
        rec.fastCSampleTimer = fast != 0;
        // Throws on the first value that is too wide, before this node is staged and before any
        // record has changed.
        refuseWiderThanField(id, rec);
        loaded.nodes[id] = rec;
    }
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        // Unlike a node key, a CpbDis key without a value makes the result false. From then on the
        // && skips the remaining reads and the entries are filled with false, so the caller must
        // discard them.
        ok = ok && K::read(K::cpu(cpu, ConfigKeys::CPB_DIS), value);
        loaded.cpbDis.emplace_back(keyOf(*cpu), value);
    }
    return ok;
}

// The keys of one register of the node into the record's fields, when the record read that
// register; otherwise they are passed over, which is logged when the file holds a value.
// Whether the keys were taken.
bool CPUBoostSettingsCadi::readKeys(int nodeId, bool registerRead, const char* name,
                                    std::initializer_list<std::pair<const char*, unsigned int*>> keys)
{
    typedef BoostSettingsConfig K;
    if (registerRead) {
        for (const auto& key : keys)
            K::read(K::node(nodeId, key.first), *key.second);
        return true;
    }
    // The value is read just to learn whether the file holds one. The first hit logs and ends the
    // loop, so there is one warning per register, not one per key.
    unsigned int ignored = 0;
    for (const auto& key : keys) {
        if (K::read(K::node(nodeId, key.first), ignored)) {
            logWarn << L"Boost: " << name << L" of node " << nodeId
                    << L" could not be read; the configuration load leaves it as it is" << std::flush;
            break;
        }
    }
    return false;
}

// A loaded value wider than its field is neither cut to fit nor skipped: it refuses the load.
void CPUBoostSettingsCadi::refuseWiderThanField(int nodeId, const NodeRecord& loaded)
{
    // The base's name is spelled out because this overload hides it. The two flags are not listed,
    // being bools in the record. A NumBoostStates of 8 is refused here, as bits 4 to 2 hold at
    // most 7.
    CPUBoostSettingsBase::refuseWiderThanField(
        {
            {ConfigKeys::NUM_BOOST_STATES, loaded.numBoostStates, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW},
            {ConfigKeys::MIN_RES_TIMER, loaded.minResTimer, MINRESTIMER_HIGH, MINRESTIMER_LOW},
            {ConfigKeys::TDP_LIMIT_PSTATE, loaded.tdpLimitPState, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW},
            {ConfigKeys::BOOST_SRC, loaded.boostSrc, BOOSTSRC_HIGH, BOOSTSRC_LOW},
            {ConfigKeys::C_SAMPLE_TIMER, loaded.cSampleTimer, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW},
            {ConfigKeys::C_STATE_CNT, loaded.cStateCnt, CSTATECNT_HIGH, CSTATECNT_LOW},
            {ConfigKeys::C_STATE_BOOST, loaded.cStateBoost, CSTATEBOOST_HIGH, CSTATEBOOST_LOW},
        },
        nodeId);
}

void CPUBoostSettingsCadi::checkConfig()
{
    Loaded loaded;
    // The result is dropped: a CpbDis key without a value passes here, and only an exception
    // reports a problem.
    readConfig(loaded);
}

// A locked node refuses another NumBoostStates or MinResTimer. Every node is checked before
// any record changes, so a refused load leaves every record as it was.
bool CPUBoostSettingsCadi::lockRefuses(const Loaded& loaded)
{
    for (const auto& entry : loaded.nodes) {
        const NodeRecord& rec = m_nodes[entry.first];
        // This goes by the lock as last read into the record. On a locked node with NumBoostStates
        // 2, a file with 3 refuses the load for all nodes, while a file with 2 passes if
        // MinResTimer matches too.
        if (rec.boostLock &&
            (entry.second.minResTimer != rec.minResTimer || entry.second.numBoostStates != rec.numBoostStates))
            return true;
    }
    return false;
}

bool CPUBoostSettingsCadi::applyConfig()
{
    Loaded loaded;
    // lockRefuses runs only on a complete set, because the || stops at a failed readConfig.
    if (!readConfig(loaded) || lockRefuses(loaded)) {
        logWarn << L"Boost: the configuration's boost settings were not applied" << std::flush;
        return false;
    }
    for (auto& entry : loaded.nodes) {
        NodeRecord& rec = m_nodes[entry.first];
        NodeRecord next = entry.second;
        // The lock and the kept bit are the hardware's, never the file's.
        next.boostLock = rec.boostLock;
        next.f16cBit2 = rec.f16cBit2;
        rec = next;
    }
    // The staged keys come from keyOf, so they address the entries that cpbDisOf hands to the
    // write.
    for (const auto& entry : loaded.cpbDis)
        m_cpbDis[entry.first] = entry.second;
    // The result is stored first and writeCoreBoost stands left of the &&, so CpbDis is written
    // even when a node write failed.
    const bool ok = writeNodeBoost();
    return writeCoreBoost() && ok;
}
