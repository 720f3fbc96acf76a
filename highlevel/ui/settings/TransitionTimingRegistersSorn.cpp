#include "highlevel/ui/settings/TransitionTimingRegistersSorn.h"

#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr uint8_t F3xD8 = 0xD8;

constexpr TimingRegisterField SLAM_MODE_SELECT{F3xD8, 29, 0x1};
constexpr TimingRegisterField VS_RAMP_SLAM_TIME{F3xD8, 4, 0x7};

} // namespace

TransitionTimingRegistersSorn::TransitionTimingRegistersSorn(SystemAccessor* accessor, const Node* node)
    : m_accessor(accessor), m_node(node), m_pci(accessor->pci()),
      m_device(node->device())
{
}

unsigned TransitionTimingRegistersSorn::slamModeSelect(bool* ok) const { return SLAM_MODE_SELECT.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersSorn::vsRampSlamTime(bool* ok) const { return VS_RAMP_SLAM_TIME.read(m_pci, m_device, ok); }

bool TransitionTimingRegistersSorn::setSlamModeSelect(bool value)
{
    return SLAM_MODE_SELECT.write(m_pci, m_device, value ? 1u : 0u);
}

bool TransitionTimingRegistersSorn::setVsRampSlamTime(int value)
{
    return VS_RAMP_SLAM_TIME.write(m_pci, m_device, uint32_t(value));
}
