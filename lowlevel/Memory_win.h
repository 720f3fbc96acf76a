#ifndef VANTREL_LOWLEVEL_MEMORY_WIN_H
#define VANTREL_LOWLEVEL_MEMORY_WIN_H

#include "lowlevel/Memory.h"

#include <memory>

class CPU;
class ToolsInterface;

// Physical-memory access through a tools-driver connection of its own.
class Memory_win : public Memory
{
public:
    // Throws std::runtime_error "Out of memory." or "XVR Tools Driver failed to load.".
    explicit Memory_win(const CPU* target);
    Memory_win(const Memory_win&) = delete;
    Memory_win& operator=(const Memory_win&) = delete;
    ~Memory_win() override;

    bool read(uint32_t addressHigh, uint32_t addressLow, void* buffer, uint32_t count,
              bool callerPinned) override;
    bool findPattern(uint64_t start, uint32_t length, const void* pattern,
                     uint32_t patternLength, uint32_t step, void* copyBuffer,
                     uint32_t copyLength, uint64_t& match, bool callerPinned) override;

    const CPU* target() const { return m_target; }

private:
    const CPU* m_target;
    std::unique_ptr<ToolsInterface> m_driver;
};

#endif
