#include "features/CPUBoostSettingsCadi.h"

#include "app/LogStream.h"
#include "features/BoostRegisterAccess.h"
#include "features/BoostSettingsConfig.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>
#include <vector>

namespace {

using R = BoostRegisterAccess;

constexpr uint8_t NB_BUS = 0;

// D18F4x15C
constexpr unsigned int BOOSTLOCK = 31;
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

bool bit(uint32_t value, unsigned int n)
{
    return R::field(value, n, n) != 0;
}

uint32_t withBit(uint32_t value, unsigned int n, bool set)
{
    return R::withField(value, n, n, set ? 1u : 0u);
}

uint8_t deviceOf(int nodeId)
{
    return static_cast<uint8_t>(NodeRegisterLock::NB_DEVICE_BASE + nodeId);
}

} // namespace

struct CPUBoostSettingsCadi::Loaded
{
    std::map<int, NodeRecord> nodes;
    std::vector<std::pair<std::pair<int, int>, bool>> cpbDis;
};

CPUBoostSettingsCadi::CPUBoostSettingsCadi(SystemAccessor* accessor)
    : m_accessor(accessor), m_pci(accessor->pci()), m_changed(false)
{
    readCoreBoost();
    readNodeBoost();
    for (const Node* node : m_accessor->topology()->nodes()) {
        m_numBoostStatesAtStart[node->id] = m_nodes[node->id].numBoostStates;
        m_numBoostStatesSnapshot[node->id] = m_nodes[node->id].numBoostStates;
    }
}

std::pair<int, int> CPUBoostSettingsCadi::keyOf(const CPU& cpu) const
{
    return std::make_pair(cpu.node ? cpu.node->id : 0, cpu.apicId);
}

bool CPUBoostSettingsCadi::readCoreBoost()
{
    R registers(m_accessor);
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        if (registers.readCpbDis(cpu, value))
            m_cpbDis[keyOf(*cpu)] = value;
        else
            logWarn << L"Boost: C001_0015 of CPU " << cpu->apicId << L" could not be read" << std::flush;
    }
    saveToConfig();
    return true;
}

// A register whose read fails leaves the record's fields of that register as they were.
bool CPUBoostSettingsCadi::readNodeBoost()
{
    for (const Node* node : m_accessor->topology()->nodes()) {
        NodeRecord& rec = m_nodes[node->id];
        PCIRegister x, y, z;
        if (m_pci.readF4(NB_BUS, deviceOf(node->id), x.initF4x15C())) {
            rec.numBoostStates = R::field(x.value, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW);
            rec.boostLock = bit(x.value, BOOSTLOCK);
            rec.tdpLimitPState = R::field(x.value, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW);
            rec.apmMasterEn = bit(x.value, APMMASTEREN);
            rec.boostSrc = R::field(x.value, BOOSTSRC_HIGH, BOOSTSRC_LOW);
        }
        if (m_pci.readF4(NB_BUS, deviceOf(node->id), y.initF4x110())) {
            rec.minResTimer = R::field(y.value, MINRESTIMER_HIGH, MINRESTIMER_LOW);
            rec.cSampleTimer = R::field(y.value, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW);
            rec.fastCSampleTimer = bit(y.value, FASTCSAMPLETIMER);
        }
        if (m_pci.readF4(NB_BUS, deviceOf(node->id), z.initF4x16C())) {
            rec.cStateCnt = R::field(z.value, CSTATECNT_HIGH, CSTATECNT_LOW);
            rec.f16cBit2 = bit(z.value, F16C_BIT2);
            rec.cStateBoost = R::field(z.value, CSTATEBOOST_HIGH, CSTATEBOOST_LOW);
        }
    }
    saveToConfig();
    return true;
}

bool CPUBoostSettingsCadi::writeCoreBoost()
{
    R registers(m_accessor);
    bool written = true;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        if (!registers.writeCpbDis(cpu, m_cpbDis[keyOf(*cpu)])) {
            logWarn << L"Boost: CpbDis of CPU " << cpu->apicId << L" not written" << std::flush;
            written = false;
        }
    }
    return written;
}

// One update of the node's three registers under its register lock. Nothing is written when
// a read fails.
bool CPUBoostSettingsCadi::writeNode(int nodeId, NodeRecord& rec)
{
    const uint8_t device = deviceOf(nodeId);
    std::unique_lock<std::mutex> lock(NodeRegisterLock::forDevice(device));
    PCIRegister x, y, z;
    if (!m_pci.readF4(NB_BUS, device, x.initF4x15C()) || !m_pci.readF4(NB_BUS, device, y.initF4x110()) ||
        !m_pci.readF4(NB_BUS, device, z.initF4x16C())) {
        // Logged outside the leaf lock.
        lock.unlock();
        logWarn << L"Boost: a boost register of node " << nodeId << L" could not be read; nothing written"
                << std::flush;
        return false;
    }
    if (!bit(x.value, BOOSTLOCK)) {
        x.value = R::withField(x.value, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW, rec.numBoostStates);
        y.value = R::withField(y.value, MINRESTIMER_HIGH, MINRESTIMER_LOW, rec.minResTimer);
    }
    x.value = R::withField(x.value, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW, rec.tdpLimitPState);
    x.value = withBit(x.value, APMMASTEREN, rec.apmMasterEn);
    x.value = R::withField(x.value, BOOSTSRC_HIGH, BOOSTSRC_LOW, rec.boostSrc);
    y.value = R::withField(y.value, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW, rec.cSampleTimer);
    y.value = withBit(y.value, FASTCSAMPLETIMER, rec.fastCSampleTimer);
    z.value = R::withField(z.value, CSTATECNT_HIGH, CSTATECNT_LOW, rec.cStateCnt);
    z.value = withBit(z.value, F16C_BIT2, rec.f16cBit2);
    z.value = R::withField(z.value, CSTATEBOOST_HIGH, CSTATEBOOST_LOW, rec.cStateBoost);
    const bool wroteX = m_pci.writeF4(NB_BUS, device, x);
    const bool wroteY = m_pci.writeF4(NB_BUS, device, y);
    const bool wroteZ = m_pci.writeF4(NB_BUS, device, z);
    return wroteX && wroteY && wroteZ;
}

bool CPUBoostSettingsCadi::writeNodeBoost()
{
    bool written = true;
    for (const Node* node : m_accessor->topology()->nodes())
        written = writeNode(node->id, m_nodes[node->id]) && written;
    m_changed = true;
    return written;
}

void CPUBoostSettingsCadi::clearChanged()
{
    m_changed = false;
}

bool CPUBoostSettingsCadi::isChanged()
{
    return m_changed;
}

unsigned int CPUBoostSettingsCadi::numBoostStates(int nodeId)
{
    return m_nodes[nodeId].numBoostStates;
}

bool CPUBoostSettingsCadi::isNumBoostStatesUnchanged()
{
    for (const Node* node : m_accessor->topology()->nodes()) {
        if (m_nodes[node->id].numBoostStates != m_numBoostStatesAtStart[node->id])
            return false;
    }
    return true;
}

void CPUBoostSettingsCadi::snapshotNumBoostStates()
{
    for (const auto& entry : m_nodes)
        m_numBoostStatesSnapshot[entry.first] = entry.second.numBoostStates;
}

bool CPUBoostSettingsCadi::numBoostStatesChangedSinceSnapshot()
{
    for (const auto& entry : m_nodes) {
        auto snapshot = m_numBoostStatesSnapshot.find(entry.first);
        if (snapshot == m_numBoostStatesSnapshot.end() || snapshot->second != entry.second.numBoostStates)
            return true;
    }
    return false;
}

bool CPUBoostSettingsCadi::setCpbDis(const CPU& cpu, bool value)
{
    return m_cpbDis[keyOf(cpu)] = value;
}

bool CPUBoostSettingsCadi::cpbDis(const CPU& cpu)
{
    return m_cpbDis[keyOf(cpu)];
}

bool CPUBoostSettingsCadi::boostLock(int node)
{
    return m_nodes[node].boostLock;
}

unsigned int CPUBoostSettingsCadi::setMinResTimer(int node, unsigned int value)
{
    return m_nodes[node].minResTimer = value;
}

unsigned int CPUBoostSettingsCadi::minResTimer(int node)
{
    return m_nodes[node].minResTimer;
}

unsigned int CPUBoostSettingsCadi::setNumBoostStates(int node, unsigned int value)
{
    return m_nodes[node].numBoostStates = value;
}

unsigned int CPUBoostSettingsCadi::setBoostSrc(int node, unsigned int value)
{
    return m_nodes[node].boostSrc = value;
}

unsigned int CPUBoostSettingsCadi::boostSrc(int node)
{
    return m_nodes[node].boostSrc;
}

unsigned int CPUBoostSettingsCadi::setTdpLimitPState(int node, unsigned int value)
{
    return m_nodes[node].tdpLimitPState = value;
}

unsigned int CPUBoostSettingsCadi::tdpLimitPState(int node)
{
    return m_nodes[node].tdpLimitPState;
}

bool CPUBoostSettingsCadi::setApmMasterEn(int node, bool value)
{
    return m_nodes[node].apmMasterEn = value;
}

bool CPUBoostSettingsCadi::apmMasterEn(int node)
{
    return m_nodes[node].apmMasterEn;
}

unsigned int CPUBoostSettingsCadi::setCSampleTimer(int node, unsigned int value)
{
    return m_nodes[node].cSampleTimer = value;
}

unsigned int CPUBoostSettingsCadi::cSampleTimer(int node)
{
    return m_nodes[node].cSampleTimer;
}

bool CPUBoostSettingsCadi::setFastCSampleTimer(int node, bool value)
{
    return m_nodes[node].fastCSampleTimer = value;
}

bool CPUBoostSettingsCadi::fastCSampleTimer(int node)
{
    return m_nodes[node].fastCSampleTimer;
}

unsigned int CPUBoostSettingsCadi::setCStateCnt(int node, unsigned int value)
{
    return m_nodes[node].cStateCnt = value;
}

unsigned int CPUBoostSettingsCadi::cStateCnt(int node)
{
    return m_nodes[node].cStateCnt;
}

unsigned int CPUBoostSettingsCadi::setCStateBoost(int node, unsigned int value)
{
    return m_nodes[node].cStateBoost = value;
}

unsigned int CPUBoostSettingsCadi::cStateBoost(int node)
{
    return m_nodes[node].cStateBoost;
}

void CPUBoostSettingsCadi::saveToConfig()
{
    typedef BoostSettingsConfig K;
    for (const auto& entry : m_nodes) {
        const int id = entry.first;
        const NodeRecord& rec = entry.second;
        K::node(id, "NumBoostStates").setValue<unsigned int>(rec.numBoostStates);
        K::node(id, "MinResTimer").setValue<unsigned int>(rec.minResTimer);
        K::node(id, "TDPLimitPState").setValue<unsigned int>(rec.tdpLimitPState);
        K::node(id, "ApmMasterEn").setValue<bool>(rec.apmMasterEn);
        K::node(id, "BoostSrc").setValue<unsigned int>(rec.boostSrc);
        K::node(id, "CSampleTimer").setValue<unsigned int>(rec.cSampleTimer);
        K::node(id, "FastCSampleTimer").setValue<unsigned int>(K::flagValue(rec.fastCSampleTimer));
        K::node(id, "CStateCnt").setValue<unsigned int>(rec.cStateCnt);
        K::node(id, "CStateBoost").setValue<unsigned int>(rec.cStateBoost);
    }
    for (const CPU* cpu : m_accessor->topology()->cpus())
        K::cpu(cpu, "CpbDis").setValue<bool>(m_cpbDis[keyOf(*cpu)]);
}

// Every key of every node and CPU is read before anything changes.
bool CPUBoostSettingsCadi::readConfig(Loaded& loaded)
{
    typedef BoostSettingsConfig K;
    bool ok = true;
    for (const Node* node : m_accessor->topology()->nodes()) {
        const int id = node->id;
        NodeRecord rec = m_nodes[id];
        unsigned int fast = 0;
        ok = ok && K::read(K::node(id, "NumBoostStates"), rec.numBoostStates) &&
             K::read(K::node(id, "MinResTimer"), rec.minResTimer) &&
             K::read(K::node(id, "TDPLimitPState"), rec.tdpLimitPState) &&
             K::read(K::node(id, "BoostSrc"), rec.boostSrc) && K::read(K::node(id, "CSampleTimer"), rec.cSampleTimer) &&
             K::read(K::node(id, "FastCSampleTimer"), fast) && K::read(K::node(id, "CStateCnt"), rec.cStateCnt) &&
             K::read(K::node(id, "CStateBoost"), rec.cStateBoost) &&
             K::read(K::node(id, "ApmMasterEn"), rec.apmMasterEn);
        rec.fastCSampleTimer = fast != 0;
        skipWiderThanField(id, rec);
        loaded.nodes[id] = rec;
    }
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        bool value = false;
        ok = ok && K::read(K::cpu(cpu, "CpbDis"), value);
        loaded.cpbDis.emplace_back(keyOf(*cpu), value);
    }
    return ok;
}

// A loaded value wider than its field is not cut to fit: the field keeps its value.
void CPUBoostSettingsCadi::skipWiderThanField(int nodeId, NodeRecord& loaded)
{
    const NodeRecord& current = m_nodes[nodeId];
    struct Field
    {
        const wchar_t* name;
        unsigned int& loaded;
        unsigned int current;
        unsigned int high, low;
    };
    Field fields[] = {
        {L"NumBoostStates", loaded.numBoostStates, current.numBoostStates, NUMBOOSTSTATES_HIGH, NUMBOOSTSTATES_LOW},
        {L"MinResTimer", loaded.minResTimer, current.minResTimer, MINRESTIMER_HIGH, MINRESTIMER_LOW},
        {L"TDPLimitPState", loaded.tdpLimitPState, current.tdpLimitPState, TDPLIMITPSTATE_HIGH, TDPLIMITPSTATE_LOW},
        {L"BoostSrc", loaded.boostSrc, current.boostSrc, BOOSTSRC_HIGH, BOOSTSRC_LOW},
        {L"CSampleTimer", loaded.cSampleTimer, current.cSampleTimer, CSAMPLETIMER_HIGH, CSAMPLETIMER_LOW},
        {L"CStateCnt", loaded.cStateCnt, current.cStateCnt, CSTATECNT_HIGH, CSTATECNT_LOW},
        {L"CStateBoost", loaded.cStateBoost, current.cStateBoost, CSTATEBOOST_HIGH, CSTATEBOOST_LOW},
    };
    for (Field& field : fields) {
        if (!R::fits(field.loaded, field.high, field.low)) {
            logWarn << L"Boost: " << field.name << L" " << field.loaded << L" of node " << nodeId
                    << L" does not fit its field; skipped" << std::flush;
            field.loaded = field.current;
        }
    }
}

// A locked node refuses another NumBoostStates or MinResTimer. Every node is checked before
// any record changes, so a refused load leaves every record as it was.
bool CPUBoostSettingsCadi::lockRefuses(const Loaded& loaded)
{
    for (const auto& entry : loaded.nodes) {
        const NodeRecord& rec = m_nodes[entry.first];
        if (rec.boostLock &&
            (entry.second.minResTimer != rec.minResTimer || entry.second.numBoostStates != rec.numBoostStates))
            return true;
    }
    return false;
}

bool CPUBoostSettingsCadi::loadFromConfig()
{
    Loaded loaded;
    if (!readConfig(loaded) || lockRefuses(loaded)) {
        logWarn << L"Boost: the configuration's boost settings were not applied" << std::flush;
        // The subtree shows the model, which still holds the hardware's values.
        saveToConfig();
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
    for (const auto& entry : loaded.cpbDis)
        m_cpbDis[entry.first] = entry.second;
    bool ok = writeNodeBoost();
    ok = writeCoreBoost() && ok;
    readNodeBoost();
    readCoreBoost();
    return ok;
}
