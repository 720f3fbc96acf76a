#ifndef VANTREL_LOWLEVEL_WRITEBRIXFIDVID_WIN_H
#define VANTREL_LOWLEVEL_WRITEBRIXFIDVID_WIN_H

#include "lowlevel/WriteBrixFIDVID.h"

#include <memory>

class CPU;
class ToolsInterface;

// The Brix FID/VID change through a tools-driver connection of its own.
class WriteBrixFIDVID_win : public WriteBrixFIDVID
{
public:
    // Throws std::runtime_error "Out of memory." or "XVR Tools Driver failed to load.".
    explicit WriteBrixFIDVID_win(const CPU* target);
    WriteBrixFIDVID_win(const WriteBrixFIDVID_win&) = delete;
    WriteBrixFIDVID_win& operator=(const WriteBrixFIDVID_win&) = delete;
    ~WriteBrixFIDVID_win() override;

    bool write(uint8_t fid, uint8_t vid, const TransitionTimingsBrix& timings,
               bool callerPinned) override;

    const CPU* target() const { return m_target; }

    // The control word of the request: the layout of the Control word of the firmware's
    // Brix P-state objects, with the flag that the full VID travels in the VID word.
    static uint32_t controlWord(uint8_t fid, uint8_t vid, const TransitionTimingsBrix& timings);
    // The VID word: the VID in [29:24].
    static uint32_t vidWord(uint8_t vid);

private:
    const CPU* m_target;
    std::unique_ptr<ToolsInterface> m_driver;
};

#endif
