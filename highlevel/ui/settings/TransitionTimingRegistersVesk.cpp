/*
 * Maps six named settings to bit fields spread over three registers and passes them to the base
 * class's read() and write(). A separate CPUID check tells whether the AltVid fields apply to the
 * node.
 */
#include "highlevel/ui/settings/TransitionTimingRegistersVesk.h"

#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr uint8_t F3xA0 = 0xA0;
constexpr uint8_t F3xD8 = 0xD8;
constexpr uint8_t F3xDC = 0xDC;

constexpr TimingRegisterField SLAM_VID_MODE{F3xA0, 29, 0x1};
// Shift 11 with mask 0x7 selects bits 13:11.
constexpr TimingRegisterField PLL_LOCK_TIME{F3xA0, 11, 0x7};
constexpr TimingRegisterField VS_RAMP_TIME{F3xD8, 4, 0x7};
constexpr TimingRegisterField VS_SLAM_TIME{F3xD8, 0, 0x7};
// The top three bits of the register: a value of 5 is stored as 0xA0000000.
constexpr TimingRegisterField ALTVID_VS_SLAM_TIME{F3xDC, 29, 0x7};
// Two bits, 28:27, directly below the previous field, so the range is 0 to 3.
constexpr TimingRegisterField SLAM_TIME_MODE{F3xDC, 27, 0x3};

constexpr int FIRST_ALTVID_STEPPING = 3;

} // namespace

TransitionTimingRegistersVesk::TransitionTimingRegistersVesk(SystemAccessor* accessor, const Node* node)
    : TransitionTimingRegisters(accessor, node)
{
}

unsigned TransitionTimingRegistersVesk::slamVidMode(bool* ok) const { return read(SLAM_VID_MODE, ok); }
unsigned TransitionTimingRegistersVesk::pllLockTime(bool* ok) const { return read(PLL_LOCK_TIME, ok); }
unsigned TransitionTimingRegistersVesk::vsRampTime(bool* ok) const { return read(VS_RAMP_TIME, ok); }
unsigned TransitionTimingRegistersVesk::vsSlamTime(bool* ok) const { return read(VS_SLAM_TIME, ok); }
unsigned TransitionTimingRegistersVesk::altvidVSSlamTime(bool* ok) const
{
    return read(ALTVID_VS_SLAM_TIME, ok);
}
unsigned TransitionTimingRegistersVesk::slamTimeMode(bool* ok) const { return read(SLAM_TIME_MODE, ok); }

bool TransitionTimingRegistersVesk::setSlamVidMode(bool slammed)
{
    return write(SLAM_VID_MODE, slammed ? 1 : 0);
}
bool TransitionTimingRegistersVesk::setPllLockTime(int value)
{
    return write(PLL_LOCK_TIME, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setVsRampTime(int value)
{
    return write(VS_RAMP_TIME, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setVsSlamTime(int value)
{
    return write(VS_SLAM_TIME, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setAltvidVSSlamTime(int value)
{
    return write(ALTVID_VS_SLAM_TIME, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setSlamTimeMode(int value)
{
    return write(SLAM_TIME_MODE, uint32_t(value));
}

// The AltVid getter and setter do not call this themselves, so a caller has to ask first.
bool TransitionTimingRegistersVesk::isAltVidSupported() const
{
    // front() on an empty container is undefined, so a node without CPUs counts as unsupported.
    if (node()->cpus.empty())
        return false;
    // The first CPU answers for the whole node.
    const CPU* cpu = node()->cpus.front();
    CPUFeatures features(accessor()->cpuid(cpu), cpu, pci());
    const int model = features.model();
    // Model 5 stepping 3 passes; model 5 stepping 2 and model 7 stepping 3 do not.
    return (model == 4 || model == 5 || model == 6) && features.stepping() >= FIRST_ALTVID_STEPPING;
}
