#ifndef VANTREL_LOWLEVEL_HTINFO_H
#define VANTREL_LOWLEVEL_HTINFO_H

#include <cstdint>

class HTControl;
class HTDeviceList;
struct HTLink;

// Link frequencies of the HyperTransport links found by an HTDeviceList. Holds no state:
// every question reads the registers again.
class HTInfo
{
public:
    // A link frequency code (extension bit and code) that names no frequency.
    static constexpr uint32_t NO_FREQUENCY = 0xFFFFFFFFu;

    // Neither argument is owned.
    HTInfo(const HTDeviceList* devices, const HTControl* control);
    virtual ~HTInfo();

    // MHz of the link; NO_FREQUENCY for a code without a frequency; 0 when the link's
    // registers cannot be read (so that it never counts as the highest).
    uint32_t linkFrequency(const HTLink& link) const;

    // The highest link frequency of the processor devices of the node: 0 when it has none,
    // NO_FREQUENCY when one of its links reports a code without a frequency.
    uint32_t maxLinkFrequency(int nodeId) const;

    // The table entry for (extension bit * 16 + code); NO_FREQUENCY where there is none.
    static uint32_t frequencyOfIndex(uint32_t index);

private:
    const HTDeviceList* m_devices;
    const HTControl* m_control;
};

#endif
