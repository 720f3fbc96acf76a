#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSVESK_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSVESK_H

#include "features/CPUBoostSettingsNode0.h"

#include <map>

class CPU;
class SystemAccessor;

// The boost controls of Vesk processors of revision index 4: D18F4x15C of node 0 ([31]
// BoostLock, [2] NumBoostStates, [1:0] BoostSrc) and CpbDis (C001_0015[25]) of every CPU.
// The setters change only the model; the hardware follows on the next write.
class CPUBoostSettingsVesk : public CPUBoostSettingsNode0
{
public:
    explicit CPUBoostSettingsVesk(SystemAccessor* accessor);

    bool readCoreBoost() override;
    bool readNodeBoost() override;
    bool writeCoreBoost() override;
    bool writeNodeBoost() override;
    bool isAutomaticMode() override { return false; }
    bool hasAutomaticMode() override { return false; }

    // Writes the model into the "BoostSettings" subtree.
    void saveToConfig();
    void checkConfig() override;

protected:
    bool applyConfig() override;
    bool& cpbDisOf(const CPU& cpu) override;

private:
    struct Loaded;
    bool readConfig(Loaded& loaded);
    void refuseWiderThanField(const Loaded& loaded);
    bool applyNumBoostStatesAndLock(const Loaded& loaded);
    bool applyRest(const Loaded& loaded);
    bool applyCpbDis(const Loaded& loaded);

    std::map<int, bool> m_cpbDis;  // by APIC ID
};

#endif
