#ifndef VANTREL_LOWLEVEL_WRITEBRIXFIDVID_H
#define VANTREL_LOWLEVEL_WRITEBRIXFIDVID_H

#include <cstdint>

class TransitionTimingsBrix;

// Changes the FID and VID of a Brix processor through the driver's dedicated request.
class WriteBrixFIDVID
{
public:
    virtual ~WriteBrixFIDVID();

    // True when the processor reports exactly this FID and VID afterwards.
    virtual bool write(uint8_t fid, uint8_t vid, const TransitionTimingsBrix& timings,
                       bool callerPinned) = 0;
};

#endif
