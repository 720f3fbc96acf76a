#ifndef VANTREL_LOWLEVEL_ACPITABLE_H
#define VANTREL_LOWLEVEL_ACPITABLE_H

#include <cstdint>
#include <string>
#include <vector>

// One loaded firmware table: its own copy of the bytes, header included.
struct ACPITable
{
    std::string signature;            // first 4 bytes, or "RSD PTR " for the root pointer
    std::vector<unsigned char> data;  // `length` bytes
    uint32_t length = 0;
    // Physical address the table was read from; for a table handed over by the operating
    // system, the address of the buffer that held it (only to recognise it twice).
    uint64_t address = 0;
};

#endif
