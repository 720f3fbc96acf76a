/*
 * Carries out PCI configuration accesses as single requests to the tools driver. The plain methods
 * take an 8-bit register, while the Ext methods add a segment and a 16-bit register. Reads go
 * through readInto, which works on a scratch value, and writes pass straight to the driver; both
 * are judged by done. The object's only state is the connection opened in the constructor, and
 * each call keeps its own status on the stack.
 */
#include "lowlevel/PCI_win.h"

#include "lowlevel/MSR_win.h"
#include "lowlevel/ToolsInterface.h"

namespace {
const unsigned int LEGACY_REGISTER_MAX = 0xFF;
const uint8_t ID_REGISTER = 0x00;

// A request has done its work when it reached the driver and the reply's status is 0.
bool done(bool sent, const ToolsStatus& status)
{
    // The order matters: the reply's status is looked at only once the request is known to have
    // been sent, so a failed send is a failure whatever the status holds.
    return sent && status.driverStatus == 0;
}

// Runs one read into a scratch value and hands it over only when the read did its work,
// so a failed read leaves the caller's value as it was.
template <class Value, class Request>
bool readInto(Value& value, Request request)
{
    ToolsStatus status;
    Value read = 0;
    // done takes the status by reference, so it sees what the request wrote there even though both
    // are arguments of the same call.
    if (!done(request(read, &status), status))
        return false;
    value = read;
    return true;
}
}

// The methods use m_driver without a null check, so construction has to end with a connection or
// an exception.
PCI_win::PCI_win() : m_driver(MSR_win::openDriver()) {}

// Defined here because the header only forward-declares ToolsInterface, and unique_ptr needs the
// complete type to delete it.
PCI_win::~PCI_win() = default;

bool PCI_win::read(unsigned int bus, unsigned int device, unsigned int function,
                   unsigned int reg, uint32_t& value)
{
    // The check must come before the cast to uint8_t: register 100h would otherwise become 00h and
    // reach the identification register. FFh still passes.
    if (reg > LEGACY_REGISTER_MAX)
        return false;
    return read32(uint8_t(bus), uint8_t(device), uint8_t(function), uint8_t(reg), value);
}

bool PCI_win::write(unsigned int bus, unsigned int device, unsigned int function,
                    unsigned int reg, uint32_t value)
{
    // Same bound as in read; here a wrapped register would change a different one, so the write is
    // refused before any request is sent.
    if (reg > LEGACY_REGISTER_MAX)
        return false;
    return write32(uint8_t(bus), uint8_t(device), uint8_t(function), uint8_t(reg), value);
}

bool PCI_win::read8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value)
{
    // The lambda's read is readInto's scratch, not the caller's value. Its type follows from
    // value, so it must match the width of the driver call.
    return readInto(value, [&](uint8_t& read, ToolsStatus* status) {
        return m_driver->readPCI8(bus, device, function, reg, read, status);
    });
}

bool PCI_win::write8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCI8(bus, device, function, reg, value, &status), status);
}

bool PCI_win::read16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t& value)
{
    return readInto(value, [&](uint16_t& read, ToolsStatus* status) {
        return m_driver->readPCI16(bus, device, function, reg, read, status);
    });
}

bool PCI_win::write16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCI16(bus, device, function, reg, value, &status), status);
}

bool PCI_win::read32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value)
{
    return readInto(value, [&](uint32_t& read, ToolsStatus* status) {
        return m_driver->readPCI32(bus, device, function, reg, read, status);
    });
}

bool PCI_win::write32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCI32(bus, device, function, reg, value, &status), status);
}

bool PCI_win::readExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                       uint16_t reg, uint8_t& value)
{
    // The 16-bit register goes to the driver unchanged, which is how registers from 100h up are
    // named.
    return readInto(value, [&](uint8_t& read, ToolsStatus* status) {
        return m_driver->readPCIExt8(segment, bus, device, function, reg, read, status);
    });
}

bool PCI_win::writeExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint8_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCIExt8(segment, bus, device, function, reg, value, &status), status);
}

bool PCI_win::readExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint16_t& value)
{
    return readInto(value, [&](uint16_t& read, ToolsStatus* status) {
        return m_driver->readPCIExt16(segment, bus, device, function, reg, read, status);
    });
}

bool PCI_win::writeExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                         uint16_t reg, uint16_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCIExt16(segment, bus, device, function, reg, value, &status), status);
}

bool PCI_win::readExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint32_t& value)
{
    return readInto(value, [&](uint32_t& read, ToolsStatus* status) {
        return m_driver->readPCIExt32(segment, bus, device, function, reg, read, status);
    });
}

bool PCI_win::writeExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                         uint16_t reg, uint32_t value)
{
    ToolsStatus status;
    return done(m_driver->writePCIExt32(segment, bus, device, function, reg, value, &status), status);
}

bool PCI_win::probe(uint8_t bus, uint8_t device, uint8_t function)
{
    // Success means only that the read did its work. The identification value is dropped
    // unexamined, so a caller that needs to know whether a function is present must read the
    // register itself, as PciDeviceScanner does.
    uint32_t discarded = 0;
    return read32(bus, device, function, ID_REGISTER, discarded);
}

bool PCI_win::probeExt(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function)
{
    uint32_t discarded = 0;
    return readExt32(segment, bus, device, function, ID_REGISTER, discarded);
}
