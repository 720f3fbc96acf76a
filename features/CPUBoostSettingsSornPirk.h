#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSSORNPIRK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSSORNPIRK_H

#include "features/CPUBoostSettingsNode0.h"

#include <map>
#include <vector>

class CPU;
class SystemAccessor;

// The boost controls that Sorn and Pirk share, all of node 0: the fields of D18F4x15C and
// D18F4x110, per-core ForceBoost and ForceThrottle bits, CpbDis of every CPU, and a standard
// (1) or automatic (0) mode that exists only in the model: in automatic mode the force bits
// are left to the hardware. The two families differ in the number of cores with force bits.
// Every read saves the model, so that the keys, and a file saved right after a save, hold
// what the registers hold.
class CPUBoostSettingsSornPirk : public CPUBoostSettingsNode0
{
public:
    static constexpr int STANDARD_MODE = 1;
    static constexpr int AUTOMATIC_MODE = 0;

    bool readCoreBoost() override;
    bool readNodeBoost() override;
    bool writeCoreBoost() override;
    bool writeNodeBoost() override;
    bool isAutomaticMode() override { return m_appliedMode == AUTOMATIC_MODE; }
    bool hasAutomaticMode() override { return true; }

    bool setForceBoost(const CPU& cpu, bool value) { return store(flagsOf(cpu).forceBoost, value); }
    bool setForceThrottle(const CPU& cpu, bool value) { return store(flagsOf(cpu).forceThrottle, value); }
    bool forceBoost(const CPU& cpu) { return flagsOf(cpu).forceBoost; }
    bool forceThrottle(const CPU& cpu) { return flagsOf(cpu).forceThrottle; }
    bool setStandardMode() { return store(m_requestedMode, STANDARD_MODE); }
    bool setAutomaticMode() { return store(m_requestedMode, AUTOMATIC_MODE); }
    int standardMode() const { return m_appliedMode; }
    int requestedStandardMode() const { return m_requestedMode; }
    bool setMinResTimer(unsigned int value) { return store(m_minResTimer, value); }
    unsigned int minResTimer() const { return m_minResTimer; }
    bool setGnbBoostEn(bool value) { return store(m_gnbBoostEn, value); }
    bool gnbBoostEn() const { return m_gnbBoostEn; }
    bool setThrottleOneCore(bool value) { return store(m_throttleOneCore, value); }
    bool throttleOneCore() const { return m_throttleOneCore; }
    bool setBoostEnAllCores(bool value) { return store(m_boostEnAllCores, value); }
    bool boostEnAllCores() const { return m_boostEnAllCores; }
    bool setCSampleTimer(unsigned int value) { return store(m_cSampleTimer, value); }
    unsigned int cSampleTimer() const { return m_cSampleTimer; }
    bool setFastCSampleTimer(bool value) { return store(m_fastCSampleTimer, value); }
    bool fastCSampleTimer() const { return m_fastCSampleTimer; }
    bool setThrottleCoreTimer(unsigned int value) { return store(m_throttleCoreTimer, value); }
    unsigned int throttleCoreTimer() const { return m_throttleCoreTimer; }

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();
    void checkConfig() override;

protected:
    // forcedCores: the cores 0 .. forcedCores - 1 whose force bits the model reads and writes.
    CPUBoostSettingsSornPirk(SystemAccessor* accessor, unsigned int forcedCores);

    bool applyConfig() override;
    bool& cpbDisOf(const CPU& cpu) override;

private:
    struct CoreFlags
    {
        bool cpbDis = false;
        bool forceBoost = false;
        bool forceThrottle = false;
    };
    struct Loaded;

    bool readConfig(Loaded& loaded);
    void refuseWiderThanField(const Loaded& loaded);
    bool groupDiffers(const Loaded& loaded) const;
    bool applyGroup(const Loaded& loaded);
    bool applyRest(const Loaded& loaded);
    CoreFlags& flagsOf(const CPU& cpu);
    // The node update under the node's register lock; false when the lock did not take.
    bool writeNodeRegisters(bool& written);

    unsigned int m_forcedCores;
    std::map<unsigned int, CoreFlags> m_cores;  // by core id within the node
    int m_appliedMode;
    int m_requestedMode;
    bool m_gnbBoostEn;
    unsigned int m_minResTimer;
    bool m_throttleOneCore;
    bool m_boostEnAllCores;
    unsigned int m_cSampleTimer;
    unsigned int m_throttleCoreTimer;
    bool m_fastCSampleTimer;
};

#endif
