#ifndef VANTREL_APP_CONFIGKEYS_H
#define VANTREL_APP_CONFIGKEYS_H

#include <string>

// The names of the configuration tree's keys, each spelled here once and used by name
// everywhere: the words are the format of the saved files, and a misspelt literal would make a
// new key silently. Grouped by the part of the tree they belong to; a key that only one table
// of register fields names (the NB control fields, for example) stays beside its field.
namespace ConfigKeys
{
// The key of a numbered element: the prefix and the number in decimal ("CPU3", "Node0").
template <typename Number>
std::string numbered(const char* prefix, Number number)
{
    return prefix + std::to_string(number);
}

// The root element, and the switches and run settings at the top of the tree.
inline constexpr char ROOT[] = "XVR_Vantrel";
inline constexpr char VERSION[] = "version";
inline constexpr char USE_PSTATE_CONTROL[] = "usePStateControl";
inline constexpr char USE_BOOST_AWARE[] = "useBoostAware";
inline constexpr char USE_COFVID[] = "useCOFVID";
inline constexpr char RESTORE_REGISTERS[] = "restoreRegisters";
inline constexpr char DISPLAY_DISABLED_PSTATES[] = "displayDisabledPStates";
inline constexpr char DISPLAY_ALL_NB_PSTATES[] = "displayAllNBPStates";
inline constexpr char POWER_MEASUREMENT_MODE[] = "powerMeasurementMode";
inline constexpr char TRACK_PMIN[] = "TrackPMin";
inline constexpr char SYNC_MODE[] = "syncmode";
inline constexpr char SYNC_DELAY[] = "syncdelay";
inline constexpr char SYNC_RANDOM[] = "syncRandom";

// general/
inline constexpr char GENERAL[] = "general";
inline constexpr char LOGGING_ENABLED[] = "loggingEnabled";
inline constexpr char LOG_FILE[] = "logfile";
inline constexpr char SORTING[] = "sorting";

// The core P-state tables: cpuSettings/pstateTable[t] and the register snapshot
// System/pstateTable[t], each P-state an element of pstate.
inline constexpr char CPU_SETTINGS[] = "cpuSettings";
inline constexpr char SYSTEM[] = "System";
inline constexpr char PSTATE_TABLE[] = "pstateTable";
inline constexpr char SOURCE[] = "source";
inline constexpr char SIZE[] = "size";
inline constexpr char PSTATE[] = "pstate";
inline constexpr char ENABLE[] = "Enable";
inline constexpr char FID[] = "FID";
inline constexpr char DID[] = "DID";
inline constexpr char VID[] = "VID";
inline constexpr char NB_FID[] = "NbFID";
inline constexpr char NB_VID[] = "NbVID";
inline constexpr char NB_PSTATE[] = "NBPState";
inline constexpr char DID_LSD[] = "DIDLSD";
inline constexpr char DID_MSD[] = "DIDMSD";
// The register fields a Save moves with its row beside the codes: the currents and Vesk's NB
// divisor. A file from before them holds none, and a load leaves those fields as they are.
inline constexpr char IDD_VALUE[] = "IddValue";
inline constexpr char IDD_DIV[] = "IddDiv";
inline constexpr char NB_DID[] = "NbDID";
// The register a stored P-state goes back onto.
inline constexpr char HW_INDEX[] = "HwIndex";
// Marks a stored P-state whose register could not be read: it holds its hardware index alone.
inline constexpr char UNREAD[] = "Unread";
// Marks a stored P-state the firmware capped at start-up (above PstateMaxVal): wherever it
// stands, it is not meant to be selectable.
inline constexpr char FIRMWARE_CAPPED[] = "FirmwareCapped";
// The CPU a stored table (and a table of the snapshot) was saved for, by its APIC ID.
inline constexpr char APIC_ID[] = "apicId";

// Numbered per CPU (by APIC ID): cpuSettings/colors/CPU<n>, cpuSettings/genericTransitionSettings/CPU<n>.
inline constexpr char CPU[] = "CPU";
inline constexpr char COLORS[] = "colors";
inline constexpr char ACTIVE_COLOR[] = "activeColor";
inline constexpr char INACTIVE_COLOR[] = "inactiveColor";
inline constexpr char ERROR_COLOR[] = "errorColor";
inline constexpr char DISABLED_COLOR[] = "disabledColor";
inline constexpr char GENERIC_TRANSITION_SETTINGS[] = "genericTransitionSettings";
inline constexpr char TRANSITION_ORDER[] = "transitionOrder";
inline constexpr char DELAY[] = "delay";
inline constexpr char CUSTOM_ORDER[] = "customOrder";

// The transition settings pages: cpuSettings/transitionSettings (per node on Vesk and Brix).
inline constexpr char TRANSITION_SETTINGS[] = "transitionSettings";
inline constexpr char VS_SLAM_TIME[] = "vsSlamTime";
inline constexpr char PLL_LOCK_TIME[] = "pllLockTime";
inline constexpr char SLAM_VID_MODE[] = "slamVIDMode";
inline constexpr char VS_RAMP_TIME[] = "vsRampTime";
inline constexpr char ALTVID_VS_SLAM_TIME[] = "altvidVSSlamTime";
inline constexpr char SLAM_TIME_MODE[] = "slamTimeMode";
inline constexpr char ALT_VID_SLAM_TIME[] = "altVIDSlamTime";
inline constexpr char VS_RAMP_SLAM_TIME[] = "vsRampSlamTime";
inline constexpr char PKG_C6_DIS[] = "PkgC6Dis";
inline constexpr char CORE_C6_DIS[] = "CoreC6Dis";
inline constexpr char CST_PMIN_EN[] = "CstPminEn";
inline constexpr char WRITE_TO_PORT80[] = "writeToPort80";
inline constexpr char RAMP_VOLT_OFFSET[] = "rampVoltOffset";
inline constexpr char ISOCHRONUS_RELIEF_TIME[] = "isochronusReliefTime";
inline constexpr char VOLT_STABILIZATION_TIME[] = "voltStabilizationTime";
inline constexpr char STOP_GRANT_TIMEOUT_COUNT[] = "stopGrantTimeoutCount";
// Cadi: cpuSettings/TransitionSettings/Node<device>/VSRampSlamTime.
inline constexpr char NODE_TRANSITION_SETTINGS[] = "TransitionSettings";
inline constexpr char NODE_VS_RAMP_SLAM_TIME[] = "VSRampSlamTime";

// cpuSettings/gfxNbPstateDis[node]
inline constexpr char GFX_NB_PSTATE_DIS[] = "gfxNbPstateDis";
inline constexpr char SET_FOR[] = "setFor";
inline constexpr char CLEAR_FOR[] = "clearFor";
inline constexpr char CYCLE_DURING_EXEC_ALL[] = "cycleDuringExecAll";

// NodeSetting/Node<id>, its NB P-states NBData<position> (whose fields FID, DID and VID are
// named as a core P-state's).
inline constexpr char NODE_SETTING[] = "NodeSetting";
inline constexpr char NODE[] = "Node";
inline constexpr char SYNC_ORDER[] = "SyncOrder";
inline constexpr char EXECUTE_ALL[] = "ExecuteAll";
inline constexpr char CORE_PSTATE_SYNC[] = "CorePStateSync";
inline constexpr char NB_DELAY[] = "Delay";
inline constexpr char NB_PSTATE_SIZE[] = "NBPStateSize";
inline constexpr char NB_DATA[] = "NBData";
inline constexpr char NB_ID[] = "ID";
inline constexpr char NB_ENABLED[] = "ENABLED";
inline constexpr char MEM_PSTATE[] = "MEMPSTATE";
inline constexpr char NB_VID0[] = "NBVid0";
inline constexpr char NB_VID1[] = "NBVid1";

// BoostSettings/NODE<id> and, beside it, BoostSettings/NODE<id>CPU<APIC ID>.
inline constexpr char BOOST_SETTINGS[] = "BoostSettings";
inline constexpr char BOOST_NODE[] = "NODE";
inline constexpr char BOOST_LOCK[] = "BoostLock";
inline constexpr char NUM_BOOST_STATES[] = "NumBoostStates";
inline constexpr char BOOST_SRC[] = "BoostSrc";
inline constexpr char MIN_RES_TIMER[] = "MinResTimer";
inline constexpr char C_SAMPLE_TIMER[] = "CSampleTimer";
inline constexpr char FAST_C_SAMPLE_TIMER[] = "FastCSampleTimer";
inline constexpr char CPB_DIS[] = "CpbDis";
inline constexpr char GNB_BOOST_EN[] = "GnbBoostEn";
inline constexpr char THROTTLE_ONE_CORE[] = "ThrottleOneCore";
inline constexpr char BOOST_EN_ALL_CORE[] = "BoostEnAllCore";
inline constexpr char THROTTLE_CORE_TIMER[] = "ThrottleCoreTimer";
inline constexpr char AUTOMATIC_MODE[] = "AutomaticMode";
inline constexpr char FORCE_BOOST[] = "ForceBoost";
inline constexpr char FORCE_THROTTLE[] = "ForceThrottle";
inline constexpr char TDP_LIMIT_PSTATE[] = "TDPLimitPState";
inline constexpr char APM_MASTER_EN[] = "ApmMasterEn";
inline constexpr char C_STATE_CNT[] = "CStateCnt";
inline constexpr char C_STATE_BOOST[] = "CStateBoost";
} // namespace ConfigKeys

#endif
