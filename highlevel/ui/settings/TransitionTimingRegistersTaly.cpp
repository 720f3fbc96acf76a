/*
 * Maps two named slam times to bit fields of one register and passes them to the base class's
 * read() and write().
 */
#include "highlevel/ui/settings/TransitionTimingRegistersTaly.h"

#include "highlevel/ui/settings/TimingRegisterField.h"

namespace {

constexpr uint8_t F3xD8 = 0xD8;

// Bits 6:4 here and bits 2:0 below share a register, so a write to one field has to preserve the
// other.
constexpr TimingRegisterField ALT_VID_SLAM_TIME{F3xD8, 4, 0x7};
constexpr TimingRegisterField VS_SLAM_TIME{F3xD8, 0, 0x7};

} // namespace

TransitionTimingRegistersTaly::TransitionTimingRegistersTaly(SystemAccessor* accessor, const Node* node)
    : TransitionTimingRegisters(accessor, node)
{
}

unsigned TransitionTimingRegistersTaly::altVidSlamTime(bool* ok) const { return read(ALT_VID_SLAM_TIME, ok); }
unsigned TransitionTimingRegistersTaly::vsSlamTime(bool* ok) const { return read(VS_SLAM_TIME, ok); }

bool TransitionTimingRegistersTaly::setAltVidSlamTime(int value)
{
    // No range check is made here; the caller keeps the value within 0 to 7.
    return write(ALT_VID_SLAM_TIME, uint32_t(value));
}

bool TransitionTimingRegistersTaly::setVsSlamTime(int value)
{
    return write(VS_SLAM_TIME, uint32_t(value));
}
