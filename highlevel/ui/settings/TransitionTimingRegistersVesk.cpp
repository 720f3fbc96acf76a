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
constexpr TimingRegisterField PLL_LOCK_TIME{F3xA0, 11, 0x7};
constexpr TimingRegisterField VS_RAMP_TIME{F3xD8, 4, 0x7};
constexpr TimingRegisterField VS_SLAM_TIME{F3xD8, 0, 0x7};
constexpr TimingRegisterField ALTVID_VS_SLAM_TIME{F3xDC, 29, 0x7};
constexpr TimingRegisterField SLAM_TIME_MODE{F3xDC, 27, 0x3};

constexpr int FIRST_ALTVID_STEPPING = 3;

} // namespace

TransitionTimingRegistersVesk::TransitionTimingRegistersVesk(SystemAccessor* accessor, const Node* node)
    : m_accessor(accessor), m_node(node), m_pci(accessor->pci()),
      m_device(node->device())
{
}

unsigned TransitionTimingRegistersVesk::slamVidMode(bool* ok) const { return SLAM_VID_MODE.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersVesk::pllLockTime(bool* ok) const { return PLL_LOCK_TIME.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersVesk::vsRampTime(bool* ok) const { return VS_RAMP_TIME.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersVesk::vsSlamTime(bool* ok) const { return VS_SLAM_TIME.read(m_pci, m_device, ok); }
unsigned TransitionTimingRegistersVesk::altvidVSSlamTime(bool* ok) const
{
    return ALTVID_VS_SLAM_TIME.read(m_pci, m_device, ok);
}
unsigned TransitionTimingRegistersVesk::slamTimeMode(bool* ok) const { return SLAM_TIME_MODE.read(m_pci, m_device, ok); }

bool TransitionTimingRegistersVesk::setSlamVidMode(bool slammed)
{
    return SLAM_VID_MODE.write(m_pci, m_device, slammed ? 1 : 0);
}
bool TransitionTimingRegistersVesk::setPllLockTime(int value)
{
    return PLL_LOCK_TIME.write(m_pci, m_device, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setVsRampTime(int value)
{
    return VS_RAMP_TIME.write(m_pci, m_device, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setVsSlamTime(int value)
{
    return VS_SLAM_TIME.write(m_pci, m_device, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setAltvidVSSlamTime(int value)
{
    return ALTVID_VS_SLAM_TIME.write(m_pci, m_device, uint32_t(value));
}
bool TransitionTimingRegistersVesk::setSlamTimeMode(int value)
{
    return SLAM_TIME_MODE.write(m_pci, m_device, uint32_t(value));
}

bool TransitionTimingRegistersVesk::isAltVidSupported() const
{
    if (m_node->cpus.empty())
        return false;
    const CPU* cpu = m_node->cpus.front();
    CPUFeatures features(m_accessor->cpuid(cpu), cpu, m_pci);
    const int model = features.model();
    return (model == 4 || model == 5 || model == 6) && features.stepping() >= FIRST_ALTVID_STEPPING;
}
