/*
 * Packs an FID, a VID and the timings into one 64-bit request, sends it through the tools driver
 * and checks the reply. The write runs under a thread pin for the target CPU, and its result is
 * true only if the reply shows the requested pair.
 */
#include "lowlevel/WriteBrixFIDVID_win.h"

#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/ToolsInterface.h"
#include "lowlevel/TransitionTimingsBrix.h"

namespace {
// Control word fields.
const uint32_t CONTROL_FID_MASK = 0x3F;
const int CONTROL_VID_SHIFT = 6;
const uint32_t CONTROL_VID_MASK = 0x1F;
const int CONTROL_VST_SHIFT = 11;
const uint32_t CONTROL_VST_MASK = 0x7F;
const int CONTROL_MVS_SHIFT = 18;
const uint32_t CONTROL_MVS_MASK = 0x3;
const int CONTROL_SGTC_SHIFT = 20;
const uint32_t CONTROL_SGTC_MASK = 0x7F;
const uint32_t STOP_GRANT_TIMEOUT_UNIT = 200;
const uint32_t CONTROL_FULL_VID = 1u << 27;
const int CONTROL_RVO_SHIFT = 28;
const uint32_t CONTROL_RVO_MASK = 0x3;
const int CONTROL_IRT_SHIFT = 30;
const uint32_t CONTROL_IRT_MASK = 0x3;

// VID word and the driver's reply (the processor's FID/VID status).
const int VID_WORD_SHIFT = 24;
const uint32_t VID_WORD_MASK = 0x3F;
const uint32_t REPLY_FID_MASK = 0x3F;
const int REPLY_VID_SHIFT = 6;
const uint32_t REPLY_VID_MASK = 0x3F;

// The port-80h echo that lets a POST-code display follow the change.
const uint16_t PORT_80 = 0x80;
const uint8_t PORT_80_FID_TAG = 0x80;
const uint8_t PORT_80_VID_TAG = 0xC0;
}

WriteBrixFIDVID_win::WriteBrixFIDVID_win(const CPU* target)
    : m_target(target), m_driver(MSR_win::openDriver())
{
}

// Defaulted here because the unique_ptr member needs the complete ToolsInterface type to delete
// it; the header only forward-declares it.
WriteBrixFIDVID_win::~WriteBrixFIDVID_win() = default;

// Each value is masked to its field width, so an oversized one loses its high bits instead of
// spilling into its neighbour. FID 0Ah and VID 0Ch with default timings give E820130Ah.
uint32_t WriteBrixFIDVID_win::controlWord(uint8_t fid, uint8_t vid,
                                          const TransitionTimingsBrix& timings)
{
    // Integer division drops the remainder: 399 encodes as 1.
    const uint32_t stopGrant =
        static_cast<uint32_t>(timings.stopGrantTimeoutCount) / STOP_GRANT_TIMEOUT_UNIT;
    return (fid & CONTROL_FID_MASK)
        | ((vid & CONTROL_VID_MASK) << CONTROL_VID_SHIFT)
        | ((static_cast<uint32_t>(timings.voltStabilizationTime) & CONTROL_VST_MASK) << CONTROL_VST_SHIFT)
        | ((static_cast<uint32_t>(timings.maxVoltageStep) & CONTROL_MVS_MASK) << CONTROL_MVS_SHIFT)
        | ((stopGrant & CONTROL_SGTC_MASK) << CONTROL_SGTC_SHIFT)
        | CONTROL_FULL_VID
        | ((static_cast<uint32_t>(timings.rampVoltOffset) & CONTROL_RVO_MASK) << CONTROL_RVO_SHIFT)
        | ((static_cast<uint32_t>(timings.isochronusReliefTime) & CONTROL_IRT_MASK) << CONTROL_IRT_SHIFT);
}

uint32_t WriteBrixFIDVID_win::vidWord(uint8_t vid)
{
    // Six bits fit here against five in the control word: VID 2Ch becomes 2C000000h, while the
    // control word keeps only 0Ch.
    return (vid & VID_WORD_MASK) << VID_WORD_SHIFT;
}

bool WriteBrixFIDVID_win::write(uint8_t fid, uint8_t vid, const TransitionTimingsBrix& timings,
                                bool callerPinned)
{
    const uint64_t request = (uint64_t(controlWord(fid, vid, timings)) << 32) | vidWord(vid);
    // The pin lives until the function returns, so it covers the port writes, the request and the
    // comparison.
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    if (timings.writeToPort80) {
        // The top two bits tell the echoes apart: FID 0Ah shows as 8Ah, VID 0Ch as CCh.
        m_driver->writePort8(PORT_80, static_cast<uint8_t>(fid | PORT_80_FID_TAG));
        m_driver->writePort8(PORT_80, static_cast<uint8_t>(vid | PORT_80_VID_TAG));
    }
    uint32_t reply = 0;
    if (!m_driver->changeBrixFIDVID(request, reply))
        return false;
    // Whole 8-bit values are compared, so an FID or VID above 3Fh never matches.
    return (reply & REPLY_FID_MASK) == fid && ((reply >> REPLY_VID_SHIFT) & REPLY_VID_MASK) == vid;
}
