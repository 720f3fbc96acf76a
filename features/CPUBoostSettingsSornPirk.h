#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSSORNPIRK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSSORNPIRK_H

#include "features/BoostRegisterAccess.h"
#include "features/CPUBoostSettings.h"

#include <map>
#include <vector>

class CPU;
class SystemAccessor;

// The boost controls that Sorn and Pirk share, all of node 0: the fields of D18F4x15C and
// D18F4x110, per-core ForceBoost and ForceThrottle bits, CpbDis of every CPU, and a standard
// (1) or automatic (0) mode that exists only in the model: in automatic mode the force bits
// are left to the hardware. The two families differ in the number of cores with force bits
// and in whether readCoreBoost saves to the configuration.
class CPUBoostSettingsSornPirk : public CPUBoostSettings
{
public:
    static constexpr int STANDARD_MODE = 1;
    static constexpr int AUTOMATIC_MODE = 0;

    bool readCoreBoost() override;
    bool readNodeBoost() override;
    bool writeCoreBoost() override;
    bool writeNodeBoost() override;
    void clearChanged() override;
    bool isChanged() override;
    unsigned int numBoostStates(int nodeId) override;
    bool loadFromConfig() override;
    bool isAutomaticMode() override { return m_appliedMode == AUTOMATIC_MODE; }
    bool hasAutomaticMode() override { return true; }
    bool isNumBoostStatesUnchanged() override;
    void snapshotNumBoostStates() override;
    bool numBoostStatesChangedSinceSnapshot() override;

    bool setCpbDis(const CPU& cpu, bool value);
    bool setForceBoost(const CPU& cpu, bool value);
    bool setForceThrottle(const CPU& cpu, bool value);
    bool cpbDis(const CPU& cpu);
    bool forceBoost(const CPU& cpu);
    bool forceThrottle(const CPU& cpu);
    bool setStandardMode();
    bool setAutomaticMode();
    int standardMode() const { return m_appliedMode; }
    int requestedStandardMode() const { return m_requestedMode; }
    bool setBoostLock(bool value);
    bool requestedBoostLock() const { return m_requestedBoostLock; }
    bool setNumBoostStates(unsigned int value);
    unsigned int requestedNumBoostStates() const { return m_requestedNumBoostStates; }
    bool setMinResTimer(unsigned int value);
    unsigned int minResTimer() const { return m_minResTimer; }
    bool setGnbBoostEn(bool value);
    bool gnbBoostEn() const { return m_gnbBoostEn; }
    bool setThrottleOneCore(bool value);
    bool throttleOneCore() const { return m_throttleOneCore; }
    bool setBoostEnAllCores(bool value);
    bool boostEnAllCores() const { return m_boostEnAllCores; }
    bool setCSampleTimer(unsigned int value);
    unsigned int cSampleTimer() const { return m_cSampleTimer; }
    bool setFastCSampleTimer(bool value);
    bool fastCSampleTimer() const { return m_fastCSampleTimer; }
    bool setThrottleCoreTimer(unsigned int value);
    unsigned int throttleCoreTimer() const { return m_throttleCoreTimer; }
    bool setBoostSrc(unsigned int value);
    unsigned int boostSrc() const { return m_boostSrc; }

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();

protected:
    // forcedCores: the cores 0 .. forcedCores - 1 whose force bits the model reads and writes.
    CPUBoostSettingsSornPirk(SystemAccessor* accessor, unsigned int forcedCores, bool readCoreBoostSaves);

private:
    struct CoreFlags
    {
        bool cpbDis = false;
        bool forceBoost = false;
        bool forceThrottle = false;
    };
    struct Loaded;

    bool readConfig(Loaded& loaded);
    void skipWiderThanField(Loaded& loaded);
    bool groupDiffers(const Loaded& loaded) const;
    bool applyGroup(const Loaded& loaded);
    bool applyRest(const Loaded& loaded);
    bool tryWriteNodeBoost();
    CoreFlags& flagsOf(const CPU& cpu);
    // The node update under the node's register lock; false when the lock did not take.
    bool writeNodeRegisters(bool& written);

    SystemAccessor* m_accessor;
    BoostRegisterAccess m_registers;
    unsigned int m_forcedCores;
    bool m_readCoreBoostSaves;
    std::map<unsigned int, CoreFlags> m_cores;  // by core id within the node
    int m_appliedMode;
    int m_requestedMode;
    bool m_currentBoostLock;
    bool m_requestedBoostLock;
    bool m_gnbBoostEn;
    unsigned int m_minResTimer;
    unsigned int m_currentNumBoostStates;
    unsigned int m_requestedNumBoostStates;
    bool m_throttleOneCore;
    bool m_boostEnAllCores;
    unsigned int m_cSampleTimer;
    unsigned int m_throttleCoreTimer;
    unsigned int m_boostSrc;
    bool m_fastCSampleTimer;
    unsigned int m_numBoostStatesAtStart;
    unsigned int m_numBoostStatesSnapshot;
    bool m_changed;
};

#endif
