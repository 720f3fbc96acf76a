#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSCADI_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSCADI_H

#include "features/CPUBoostSettingsBase.h"
#include "features/PCIAccess.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

class CPU;
class SystemAccessor;

// The boost controls of Cadi, one record per node from D18F4x15C, D18F4x110 and D18F4x16C of
// that node, plus CpbDis of every CPU. BoostLock is only read: while a node's lock is set its
// NumBoostStates and MinResTimer are not written. There is no standard or automatic mode.
class CPUBoostSettingsCadi : public CPUBoostSettingsBase
{
public:
    explicit CPUBoostSettingsCadi(SystemAccessor* accessor);

    bool readCoreBoost() override;
    bool readNodeBoost() override;
    bool writeCoreBoost() override;
    bool writeNodeBoost() override;
    unsigned int numBoostStates(int nodeId) override { return m_nodes[nodeId].numBoostStates; }
    bool numBoostStatesRead(int nodeId) override { return m_nodes[nodeId].x15CRead; }
    bool isAutomaticMode() override { return false; }
    bool hasAutomaticMode() override { return false; }

    // The setters store the value unmasked and answer it.
    bool setCpbDis(const CPU& cpu, bool value) { return cpbDisOf(cpu) = value; }
    bool boostLock(int node) { return m_nodes[node].boostLock; }
    unsigned int setMinResTimer(int node, unsigned int value) { return m_nodes[node].minResTimer = value; }
    unsigned int minResTimer(int node) { return m_nodes[node].minResTimer; }
    unsigned int setNumBoostStates(int node, unsigned int value) { return m_nodes[node].numBoostStates = value; }
    unsigned int setBoostSrc(int node, unsigned int value) { return m_nodes[node].boostSrc = value; }
    unsigned int boostSrc(int node) { return m_nodes[node].boostSrc; }
    unsigned int setTdpLimitPState(int node, unsigned int value) { return m_nodes[node].tdpLimitPState = value; }
    unsigned int tdpLimitPState(int node) { return m_nodes[node].tdpLimitPState; }
    bool setApmMasterEn(int node, bool value) { return m_nodes[node].apmMasterEn = value; }
    bool apmMasterEn(int node) { return m_nodes[node].apmMasterEn; }
    unsigned int setCSampleTimer(int node, unsigned int value) { return m_nodes[node].cSampleTimer = value; }
    unsigned int cSampleTimer(int node) { return m_nodes[node].cSampleTimer; }
    bool setFastCSampleTimer(int node, bool value) { return m_nodes[node].fastCSampleTimer = value; }
    bool fastCSampleTimer(int node) { return m_nodes[node].fastCSampleTimer; }
    unsigned int setCStateCnt(int node, unsigned int value) { return m_nodes[node].cStateCnt = value; }
    unsigned int cStateCnt(int node) { return m_nodes[node].cStateCnt; }
    unsigned int setCStateBoost(int node, unsigned int value) { return m_nodes[node].cStateBoost = value; }
    unsigned int cStateBoost(int node) { return m_nodes[node].cStateBoost; }

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();
    void checkConfig() override;

protected:
    bool applyConfig() override;
    std::vector<int> boostNodeIds() const override;
    bool& cpbDisOf(const CPU& cpu) override;

private:
    struct NodeRecord
    {
        bool boostLock = false;
        unsigned int minResTimer = 0;
        unsigned int numBoostStates = 0;
        unsigned int boostSrc = 0;
        unsigned int tdpLimitPState = 0;
        bool apmMasterEn = false;
        unsigned int cSampleTimer = 0;
        bool fastCSampleTimer = false;
        unsigned int cStateCnt = 0;
        unsigned int cStateBoost = 0;
        bool f16cBit2 = false;  // D18F4x16C[2], written back as last read
        // Whether the last read of each register succeeded: the fields of one that did not
        // hold no value, reach no file and are never written.
        bool x15CRead = false, x110Read = false, x16CRead = false;
    };
    struct Loaded;

    bool readConfig(Loaded& loaded);
    bool readKeys(int nodeId, bool registerRead, const char* name,
                  std::initializer_list<std::pair<const char*, unsigned int*>> keys);
    void refuseWiderThanField(int nodeId, const NodeRecord& loaded);
    bool lockRefuses(const Loaded& loaded);
    bool writeNode(int nodeId, NodeRecord& record);
    std::pair<int, int> keyOf(const CPU& cpu) const;

    PCIAccess m_pci;
    std::map<std::pair<int, int>, bool> m_cpbDis;  // by (node id, APIC ID)
    std::map<int, NodeRecord> m_nodes;
};

#endif
