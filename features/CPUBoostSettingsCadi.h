#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSCADI_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSCADI_H

#include "features/CPUBoostSettings.h"
#include "features/PCIAccess.h"

#include <map>
#include <utility>

class CPU;
class SystemAccessor;

// The boost controls of Cadi, one record per node from D18F4x15C, D18F4x110 and D18F4x16C of
// that node, plus CpbDis of every CPU. BoostLock is only read: while a node's lock is set its
// NumBoostStates and MinResTimer are not written. There is no standard or automatic mode.
class CPUBoostSettingsCadi : public CPUBoostSettings
{
public:
    explicit CPUBoostSettingsCadi(SystemAccessor* accessor);

    bool readCoreBoost() override;
    bool readNodeBoost() override;
    bool writeCoreBoost() override;
    bool writeNodeBoost() override;
    void clearChanged() override;
    bool isChanged() override;
    unsigned int numBoostStates(int nodeId) override;
    bool loadFromConfig() override;
    bool isAutomaticMode() override { return false; }
    bool hasAutomaticMode() override { return false; }
    bool isNumBoostStatesUnchanged() override;
    void snapshotNumBoostStates() override;
    bool numBoostStatesChangedSinceSnapshot() override;

    bool setCpbDis(const CPU& cpu, bool value);
    bool cpbDis(const CPU& cpu);
    bool boostLock(int node);
    unsigned int setMinResTimer(int node, unsigned int value);
    unsigned int minResTimer(int node);
    unsigned int setNumBoostStates(int node, unsigned int value);
    unsigned int setBoostSrc(int node, unsigned int value);
    unsigned int boostSrc(int node);
    unsigned int setTdpLimitPState(int node, unsigned int value);
    unsigned int tdpLimitPState(int node);
    bool setApmMasterEn(int node, bool value);
    bool apmMasterEn(int node);
    unsigned int setCSampleTimer(int node, unsigned int value);
    unsigned int cSampleTimer(int node);
    bool setFastCSampleTimer(int node, bool value);
    bool fastCSampleTimer(int node);
    unsigned int setCStateCnt(int node, unsigned int value);
    unsigned int cStateCnt(int node);
    unsigned int setCStateBoost(int node, unsigned int value);
    unsigned int cStateBoost(int node);

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();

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
    };
    struct Loaded;

    bool readConfig(Loaded& loaded);
    void skipWiderThanField(int nodeId, NodeRecord& loaded);
    bool lockRefuses(const Loaded& loaded);
    bool writeNode(int nodeId, NodeRecord& record);
    std::pair<int, int> keyOf(const CPU& cpu) const;

    SystemAccessor* m_accessor;
    PCIAccess m_pci;
    std::map<std::pair<int, int>, bool> m_cpbDis;  // by (node id, APIC ID)
    std::map<int, NodeRecord> m_nodes;
    std::map<int, unsigned int> m_numBoostStatesAtStart;
    std::map<int, unsigned int> m_numBoostStatesSnapshot;
    bool m_changed;
};

#endif
