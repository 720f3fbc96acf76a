#include "highlevel/ui/settings/TransitionTimingRegistersTaly.h"

#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr uint8_t F3xD8 = 0xD8;

constexpr TimingRegisterField ALT_VID_SLAM_TIME{F3xD8, 4, 0x7};
constexpr TimingRegisterField VS_SLAM_TIME{F3xD8, 0, 0x7};

} // namespace

TransitionTimingRegistersTaly::TransitionTimingRegistersTaly(SystemAccessor* accessor, const Node* node)
    : m_accessor(accessor), m_node(node), m_pci(accessor->pci()),
      m_device(node->device())
{
}

unsigned TransitionTimingRegistersTaly::altVidSlamTime(bool* ok) const { return ALT_VID_SLAM_TIME.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersTaly::vsSlamTime(bool* ok) const { return VS_SLAM_TIME.read(m_pci, m_device, ok); }

bool TransitionTimingRegistersTaly::setAltVidSlamTime(int value)
{
    return ALT_VID_SLAM_TIME.write(m_pci, m_device, uint32_t(value));
}

bool TransitionTimingRegistersTaly::setVsSlamTime(int value)
{
    return VS_SLAM_TIME.write(m_pci, m_device, uint32_t(value));
}
