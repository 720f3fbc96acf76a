#ifndef VANTREL_LOWLEVEL_MEMORY_H
#define VANTREL_LOWLEVEL_MEMORY_H

#include <cstdint>

// Physical-memory reads and pattern searches.
class Memory
{
public:
    virtual ~Memory();

    // Reads count bytes at (addressHigh << 32) | addressLow. True when every byte was read;
    // after a failure the bytes read before it stay in the buffer.
    virtual bool read(uint32_t addressHigh, uint32_t addressLow, void* buffer, uint32_t count,
                      bool callerPinned) = 0;

    // One search of length bytes from start, trying the pattern (cut to 256 bytes) at
    // every step. On a match: true, the match address stored and the first copyLength
    // bytes (at most 8192) at the match in copyBuffer. Otherwise false and match untouched.
    virtual bool findPattern(uint64_t start, uint32_t length, const void* pattern,
                             uint32_t patternLength, uint32_t step, void* copyBuffer,
                             uint32_t copyLength, uint64_t& match, bool callerPinned) = 0;
};

#endif
