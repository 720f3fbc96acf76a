/*
 * Maps two named settings to bit fields of register 0xD8 and passes them to the base class's
 * read() and write().
 */
#include "highlevel/ui/settings/TransitionTimingRegistersSornPirk.h"

#include "highlevel/ui/settings/TimingRegisterField.h"

namespace {

constexpr uint8_t F3xD8 = 0xD8;

constexpr TimingRegisterField SLAM_MODE_SELECT{F3xD8, 29, 0x1};
// Shift 4 with mask 0x7 selects bits 6:4, so the field holds 0 to 7.
constexpr TimingRegisterField VS_RAMP_SLAM_TIME{F3xD8, 4, 0x7};

} // namespace

TransitionTimingRegistersSornPirk::TransitionTimingRegistersSornPirk(SystemAccessor* accessor, const Node* node)
    : TransitionTimingRegisters(accessor, node)
{
}

unsigned TransitionTimingRegistersSornPirk::slamModeSelect(bool* ok) const { return read(SLAM_MODE_SELECT, ok); }
unsigned TransitionTimingRegistersSornPirk::vsRampSlamTime(bool* ok) const { return read(VS_RAMP_SLAM_TIME, ok); }

bool TransitionTimingRegistersSornPirk::setSlamModeSelect(bool value)
{
    return write(SLAM_MODE_SELECT, value ? 1u : 0u);
}

bool TransitionTimingRegistersSornPirk::setVsRampSlamTime(int value)
{
    // No range check is made here; the caller keeps the value within 0 to 7.
    return write(VS_RAMP_SLAM_TIME, uint32_t(value));
}
