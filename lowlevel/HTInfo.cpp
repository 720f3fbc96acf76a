/*
 * Turns a link's frequency code and extension bit into MHz through a fixed table, and picks the
 * fastest link among a node's processor devices. The two special results sit at opposite ends of
 * the range: 0 for an unreadable link can never win the maximum, while NO_FREQUENCY, the largest
 * uint32_t, wins as soon as one link reports it.
 */
#include "lowlevel/HTInfo.h"

#include "lowlevel/HTControl.h"
#include "lowlevel/HTDeviceList.h"

namespace {

constexpr uint32_t NONE = HTInfo::NO_FREQUENCY;
constexpr uint32_t LINK_FREQUENCIES[32] = {
    200,  300,  400,  500,  600,  800,  1000, 1200,  // 00h-07h
    1400, 1600, 1800, 2000, 2200, 2400, 2600, NONE,  // 08h-0Fh
    NONE, 2800, 3000, 3200, NONE, NONE, NONE, NONE,  // 10h-17h
    NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,  // 18h-1Fh
};
constexpr uint32_t EXTENSION_WEIGHT = 16;

}  // namespace

HTInfo::HTInfo(const HTDeviceList* devices, const HTControl* control)
    : m_devices(devices), m_control(control)
{
}

HTInfo::~HTInfo() = default;

uint32_t HTInfo::frequencyOfIndex(uint32_t index)
{
    // The bound covers the 32 table slots, so an index of 32 or more yields NO_FREQUENCY instead
    // of reading past the array.
    return index < 32 ? LINK_FREQUENCIES[index] : NO_FREQUENCY;
}

uint32_t HTInfo::linkFrequency(const HTLink& link) const
{
    uint32_t code = 0;
    uint32_t extension = 0;
    if (!m_control->frequencyCode(link, code) || !m_control->frequencyExtension(link, extension))
        return 0;
    // The extension selects the upper half of the table: extension 1 with code 1 gives index 17,
    // which is 2800 MHz, while extension 0 with code 5 gives 800 MHz.
    return frequencyOfIndex(extension * EXTENSION_WEIGHT + code);
}

uint32_t HTInfo::maxLinkFrequency(int nodeId) const
{
    uint32_t highest = 0;
    for (const auto& device : m_devices->devices()) {
        if (!device->isProcessor() || device->nodeId() != nodeId)
            continue;
        for (const HTLink& link : device->links) {
            const uint32_t frequency = linkFrequency(link);
            if (frequency > highest)
                highest = frequency;
        }
    }
    return highest;
}
