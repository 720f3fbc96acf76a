#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGS_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGS_H

// The per-family model of the core performance boost controls (the boost fields of the
// northbridge's function 4 registers and MSR C001_0015 bit 25 of every CPU). One process-wide
// instance per family, made by FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams> on
// the first request and never deleted by its users; a family without a model yields null.
// GUI thread only.
class CPUBoostSettings
{
public:
    // Each read stores the model's "BoostSettings" keys in the configuration; afterwards every
    // requested value equals the value read. Both always return true.
    virtual bool readCoreBoost() = 0;
    virtual bool readNodeBoost() = 0;
    // Write the values held in the model; writeNodeBoost throws CPUBoostSettingsErr with
    // code 0 when the hardware refuses a change of BoostLock. No caller reads the results.
    virtual bool writeCoreBoost() = 0;
    virtual bool writeNodeBoost() = 0;
    virtual void clearChanged() = 0;
    virtual bool isChanged() = 0;
    // NumBoostStates of the node as the model holds it.
    virtual unsigned int numBoostStates(int nodeId) = 0;
    // False while the node's D18F4x15C could not be read: numBoostStates and the register's
    // other fields then hold no value.
    virtual bool numBoostStatesRead(int) { return true; }
    // Applies the configuration's "BoostSettings" subtree to the hardware; false when the
    // family refuses the subtree or a lock change fails.
    virtual bool loadFromConfig() = 0;
    // Reads the subtree as loadFromConfig does and writes nothing: a value wider than its
    // register field throws ConfigException naming the key and what the field holds (a load
    // that would meet one is refused whole before its first write).
    virtual void checkConfig() {}
    virtual bool isAutomaticMode() = 0;
    virtual bool hasAutomaticMode() = 0;
    virtual ~CPUBoostSettings();
    // Whether NumBoostStates (of every node) still equals its value at construction.
    virtual bool isNumBoostStatesUnchanged() = 0;
    // Remembers the current NumBoostStates (of every node) ...
    virtual void snapshotNumBoostStates() = 0;
    // ... and tells whether it changed since (on some node).
    virtual bool numBoostStatesChangedSinceSnapshot() = 0;

protected:
    CPUBoostSettings() = default;
    CPUBoostSettings(const CPUBoostSettings&) = delete;
    CPUBoostSettings& operator=(const CPUBoostSettings&) = delete;
};

#endif
