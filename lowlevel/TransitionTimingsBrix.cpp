/*
 * Supplies the default timings of a Brix P-state and copies them field by field.
 */
#include "lowlevel/TransitionTimingsBrix.h"

namespace {
// Blank and generated Brix P-states carry these timings.
const int DEFAULT_VOLT_STABILIZATION_TIME = 2;
const int DEFAULT_RAMP_VOLT_OFFSET = 2;
const int DEFAULT_ISOCHRONUS_RELIEF_TIME = 3;
// Kept in the multiplied form: the control word stores 400 / 200 = 2.
const int DEFAULT_STOP_GRANT_TIMEOUT_COUNT = 400;
const int DEFAULT_MAX_VOLTAGE_STEP = 0;
}

TransitionTimingsBrix::TransitionTimingsBrix()
    : voltStabilizationTime(DEFAULT_VOLT_STABILIZATION_TIME),
      rampVoltOffset(DEFAULT_RAMP_VOLT_OFFSET),
      isochronusReliefTime(DEFAULT_ISOCHRONUS_RELIEF_TIME),
      stopGrantTimeoutCount(DEFAULT_STOP_GRANT_TIMEOUT_COUNT),
      maxVoltageStep(DEFAULT_MAX_VOLTAGE_STEP),
      writeToPort80(false)
{
}

// The copy constructor is defaulted but this operator lists the fields by hand, so a new field
// must be added here too, or assignment silently leaves its old value.
TransitionTimingsBrix& TransitionTimingsBrix::operator=(const TransitionTimingsBrix& other)
{
    voltStabilizationTime = other.voltStabilizationTime;
    rampVoltOffset = other.rampVoltOffset;
    isochronusReliefTime = other.isochronusReliefTime;
    stopGrantTimeoutCount = other.stopGrantTimeoutCount;
    maxVoltageStep = other.maxVoltageStep;
    writeToPort80 = other.writeToPort80;
    return *this;
}
