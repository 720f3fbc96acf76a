#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSVESK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSVESK_H

#include "features/BoostRegisterAccess.h"
#include "features/CPUBoostSettings.h"

#include <map>

class CPU;
class SystemAccessor;

// The boost controls of Vesk processors of revision index 4: D18F4x15C of node 0 ([31]
// BoostLock, [2] NumBoostStates, [1:0] BoostSrc) and CpbDis (C001_0015[25]) of every CPU.
// The setters change only the model; the hardware follows on the next write.
class CPUBoostSettingsVesk : public CPUBoostSettings
{
public:
    explicit CPUBoostSettingsVesk(SystemAccessor* accessor);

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
    bool setBoostLock(bool value);
    bool requestedBoostLock() const { return m_requestedBoostLock; }
    bool setNumBoostStates(unsigned int value);
    unsigned int requestedNumBoostStates() const { return m_requestedNumBoostStates; }
    bool setBoostSrc(unsigned int value);
    unsigned int boostSrc() const { return m_boostSrc; }

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();

private:
    struct Loaded;
    bool readConfig(Loaded& loaded);
    void skipWiderThanField(Loaded& loaded);
    bool applyNumBoostStatesAndLock(const Loaded& loaded);
    bool applyRest(const Loaded& loaded);
    // writeNodeBoost with its refusal turned into false.
    bool tryWriteNodeBoost();

    SystemAccessor* m_accessor;
    BoostRegisterAccess m_registers;
    std::map<int, bool> m_cpbDis;  // by APIC ID
    bool m_currentBoostLock;
    bool m_requestedBoostLock;
    unsigned int m_currentNumBoostStates;
    unsigned int m_requestedNumBoostStates;
    unsigned int m_boostSrc;
    unsigned int m_numBoostStatesAtStart;
    unsigned int m_numBoostStatesSnapshot;
    bool m_changed;
};

#endif
