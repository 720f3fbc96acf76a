#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSBASE_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSBASE_H

#include "features/BoostRegisterAccess.h"
#include "features/CPUBoostSettings.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class CPU;
class SystemAccessor;

// What every family's boost model shares: the load of the "BoostSettings" subtree (the family
// applies it, then the hardware is read back so the subtree shows what the processor has,
// refused or not), the change flag, the NumBoostStates bookkeeping and CpbDis of every CPU.
class CPUBoostSettingsBase : public CPUBoostSettings
{
public:
    bool loadFromConfig() override;
    void clearChanged() override;
    bool isChanged() override;
    bool isNumBoostStatesUnchanged() override;
    void snapshotNumBoostStates() override;
    bool numBoostStatesChangedSinceSnapshot() override;

    bool cpbDis(const CPU& cpu) { return cpbDisOf(cpu); }

protected:
    explicit CPUBoostSettingsBase(SystemAccessor* accessor);

    // The family constructor's last step: the first reads, and NumBoostStates as it starts.
    void readAtStart();

    // Applies the configuration's subtree to the hardware: every key is read before anything
    // is written. False when the family refuses the subtree or a write fails.
    virtual bool applyConfig() = 0;
    // The nodes whose NumBoostStates the model follows.
    virtual std::vector<int> boostNodeIds() const;
    // The model's CpbDis entry of the CPU (created when missing).
    virtual bool& cpbDisOf(const CPU& cpu) = 0;

    // A CPU whose read fails keeps its entry.
    void readCpbDisOfEveryCPU();
    bool writeCpbDisOfEveryCPU();
    // What a setter does: store the value in the model (the hardware follows on the next write).
    template <typename T, typename V>
    static bool store(T& field, V value)
    {
        field = value;
        return true;
    }

    // writeNodeBoost with its refusal turned into false.
    bool tryWriteNodeBoost();

    // A loaded value wider than its field is neither cut to fit nor skipped: it refuses the load.
    struct LoadedField
    {
        const char* key;
        unsigned int loaded;
        unsigned int high, low;
    };
    // Throws ConfigException for the first field of the node's keys that its value does not fit.
    static void refuseWiderThanField(std::initializer_list<LoadedField> fields, int nodeId = 0);

    SystemAccessor* m_accessor;
    BoostRegisterAccess m_registers;
    bool m_changed;

private:
    std::map<int, unsigned int> m_numBoostStatesAtStart;
    std::map<int, unsigned int> m_numBoostStatesSnapshot;
};

#endif
