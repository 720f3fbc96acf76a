/*
 * Reads the run-related configuration keys and hands their values to the SystemTransitioner and
 * its per-core transitioners. For a core, the settings found under its first CPU become a delay
 * and, when the order text is known, a new orderer. Random orderers share one SyncRandomPicker
 * while synchronised random order is switched on. That picker is the object kept here between
 * calls: applyCoreSettings() replaces it, setAutomaticMode() updates it and deleteRandomPicker()
 * ends it.
 */
#include "highlevel/ui/mainwindow/RunSettings.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateCustomOrderer.h"
#include "transition/PStateDownOrderer.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SyncRandomPicker.h"
#include "transition/SystemTransitioner.h"

#include <list>
#include <string>
#include <vector>

namespace
{
Configuration& config()
{
    return Configuration::instance();
}

// A core's settings are filed under the APIC ID of its first CPU, so a core whose CPUs have IDs 4
// and 5 reads the key numbered 4. A core without CPUs falls back to 0.
std::string cpuKey(const CoreTransitioner* core)
{
    const std::vector<const CPU*>* cpus = core->cpus();
    int apicId = cpus && !cpus->empty() ? cpus->front()->apicId : 0;
    return ConfigKeys::numbered(ConfigKeys::CPU, apicId);
}

Configuration& transitionSettings(const CoreTransitioner* core)
{
    return config().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::GENERIC_TRANSITION_SETTINGS).child(cpuKey(core));
}

// The text must match exactly, case included. The result is passed to setSortMode(), except -1,
// which marks text that names no mode.
int sortModeOf(const std::string& text)
{
    if (text == "Highest-to-lowest Frequency")
        return 0;
    if (text == "Lowest-to-highest Frequency")
        return 1;
    if (text == "Highest-to-lowest Voltage")
        return 2;
    if (text == "Lowest-to-highest Voltage")
        return 3;
    return -1;
}

// The indexes of a custom order as the settings dialog reads them; whatever was read before
// a bad entry is kept.
std::list<int> customOrderOf(const std::string& text)
{
    std::list<int> indexes;
    ConfigController::parseCustomOrder(text, indexes);
    return indexes;
}
}

// The pointer is dereferenced at once and kept as a reference, so it must not be null and its
// target must outlive this object.
RunSettings::RunSettings(SystemTransitioner* systemTransitioner)
    : m_systemTransitioner(*systemTransitioner), m_randomPicker(nullptr)
{
}

void RunSettings::applyCoreSettings()
{
    const int syncDelay = config().child(ConfigKeys::SYNC_DELAY).getValue<int>();
    const std::vector<CoreTransitioner*>& cores = m_systemTransitioner.coreTransitioners();
    // Deleted only once every orderer that drew from it has been replaced; should a key be
    // missing half-way, it is left alive rather than dangling under a kept orderer.
    SyncRandomPicker* previous = m_randomPicker;
    m_randomPicker = nullptr;
    const bool syncRandom = config().child(ConfigKeys::SYNC_RANDOM).getValue<bool>();
    // With synchronised random order off the picker stays null, and Random orderers are built with
    // that null.
    if (syncRandom)
        m_randomPicker = new SyncRandomPicker(&cores);
    int randomOrderers = 0;
    for (CoreTransitioner* core : cores) {
        const std::string order = transitionSettings(core).child(ConfigKeys::TRANSITION_ORDER).getValue<std::string>();
        const int delay = transitionSettings(core).child(ConfigKeys::DELAY).getValue<int>();
        core->setSyncDelay(syncDelay);
        core->setDelay(delay);
        if (order == "Up") {
            core->setOrderer(new PStateUpOrderer(core));
        } else if (order == "Down") {
            core->setOrderer(new PStateDownOrderer(core));
        } else if (order == "Random") {
            core->setOrderer(new PStateRandomOrderer(core, m_randomPicker));
            ++randomOrderers;
        } else if (order == "Custom") {
            const std::string custom = transitionSettings(core).child(ConfigKeys::CUSTOM_ORDER).getValue<std::string>();
            core->setOrderer(new PStateCustomOrderer(customOrderOf(custom), core));
        } else if (dynamic_cast<PStateRandomOrderer*>(core->orderer())) {
            // A kept Random orderer would still draw from the picker deleted below; it
            // starts afresh on the current one instead.
            core->setOrderer(new PStateRandomOrderer(core, m_randomPicker));
            ++randomOrderers;
        }
    }
    delete previous;
    // The group size is known only after the loop: if three of four cores ended up with a Random
    // orderer, it is 3.
    if (m_randomPicker)
        m_randomPicker->setGroupSize(randomOrderers);
}

void RunSettings::applyLogFilePath()
{
    // With logging off the LOG_FILE key is not looked up at all.
    if (config().child(ConfigKeys::GENERAL).child(ConfigKeys::LOGGING_ENABLED).getValue<bool>())
        m_systemTransitioner.setLogFilePath(
            config().child(ConfigKeys::GENERAL).child(ConfigKeys::LOG_FILE).getValue<std::string>());
    else
        m_systemTransitioner.setLogFilePath(std::string());
}

void RunSettings::applySortMode()
{
    const int mode = sortModeOf(config().child(ConfigKeys::GENERAL).child(ConfigKeys::SORTING).getValue<std::string>());
    if (mode >= 0)
        m_systemTransitioner.setSortMode(mode);
}

void RunSettings::setAutomaticMode(bool automatic)
{
    m_systemTransitioner.setAutomaticMode(automatic);
    // The picker is updated after the mode has been set, not before.
    if (m_randomPicker)
        m_randomPicker->updateMaxCount();
}

void RunSettings::deleteRandomPicker()
{
    // Deleting null does nothing, so this may be called without a picker. Clearing the pointer
    // keeps setAutomaticMode() and a later applyCoreSettings() from touching a freed one.
    delete m_randomPicker;
    m_randomPicker = nullptr;
}
