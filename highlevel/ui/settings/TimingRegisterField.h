#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGREGISTERFIELD_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGREGISTERFIELD_H

#include <cstdint>

class PCI;

// One bit field of a northbridge function 3 register of one node (bus 0), read and written
// whole through the PCI accessor. Shared by the per-family transition timing classes.
struct TimingRegisterField
{
    static constexpr uint8_t BUS = 0;
    static constexpr uint8_t FUNCTION = 3;

    uint8_t offset;
    unsigned lowBit;
    uint32_t mask;

    // The field's value; 0 when the read fails, never an undefined value. *ok (when given)
    // tells whether the read succeeded.
    uint32_t read(PCI* pci, uint8_t device, bool* ok = nullptr) const;
    // Read-modify-write under the node's register lock: the field takes (value & mask), every
    // other bit is written back as read. A failed read writes nothing and reports false;
    // otherwise the result is the write's.
    bool write(PCI* pci, uint8_t device, uint32_t value) const;

    // Logs a write of the named field that failed; returns `written`.
    static bool warnUnlessWritten(bool written, const char* field, int node);
    // Whether a loaded value may go to the named field: not while the field's last read failed
    // (unread since start-up, say), for the page holds no value of it to change; the load then
    // leaves the field as it is, which is logged. Returns `read`.
    static bool takesLoadedValue(bool read, const char* field, int node);
};

#endif
