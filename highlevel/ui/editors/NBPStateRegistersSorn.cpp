/*
 * Reads function 6 registers of the first node, or changes them through a callback. The caller
 * sets up the register object, which names the offset and carries the value in and out. update
 * holds the node's lock from the read to the write, and keeps both outcomes in locals so that it
 * can log after releasing it.
 */
#include "highlevel/ui/editors/NBPStateRegistersSorn.h"

#include "app/LogStream.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>
#include <sstream>

namespace {

// "D18F6x90"
std::wstring nameOf(const PCIRegister& reg)
{
    std::wostringstream name;
    name << L"D18F6x" << std::hex << std::uppercase << reg.offset;
    return name.str();
}

} // namespace

NBPStateRegistersSorn::NBPStateRegistersSorn(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool NBPStateRegistersSorn::read(PCIRegister& reg) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    return access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

bool NBPStateRegistersSorn::update(PCIRegister& reg, const std::function<uint32_t(uint32_t)>& change) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    bool read = false;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
        read = access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
        if (read) {
            // The new value is stored before the write, so after a failed write reg holds a value
            // the register did not take.
            reg.value = change(reg.value);
            written = access.writeF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
        }
    }
    if (!read)
        logWarn << nameOf(reg) << L" could not be read; nothing written" << std::flush;
    else if (!written)
        logWarn << L"Writing " << nameOf(reg) << L" of node 0 failed" << std::flush;
    return written;
}
