#ifndef VANTREL_LOWLEVEL_TRANSITIONTIMINGSBRIX_H
#define VANTREL_LOWLEVEL_TRANSITIONTIMINGSBRIX_H

// Timing operands of one Brix FID/VID change, carried per P-state. The fields mirror the
// Control word of the firmware's Brix P-state objects; the FID/VID writer reads them and
// never changes the record.
class TransitionTimingsBrix
{
public:
    TransitionTimingsBrix();
    TransitionTimingsBrix(const TransitionTimingsBrix& other) = default;
    TransitionTimingsBrix& operator=(const TransitionTimingsBrix& other);

    int voltStabilizationTime;   // Control [17:11]
    int rampVoltOffset;          // Control [29:28]
    int isochronusReliefTime;    // Control [31:30]
    int stopGrantTimeoutCount;   // Control [26:20] times 200
    int maxVoltageStep;          // Control [19:18]
    bool writeToPort80;          // echo FID and VID to port 80h before the change
};

#endif
