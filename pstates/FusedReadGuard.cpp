#include "pstates/FusedReadGuard.h"

#include "app/LogStream.h"
#include "lowlevel/PCI.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

FusedReadGuard::FusedReadGuard(PCI* pci, uint8_t device)
    : m_pci(pci), m_device(device)
{
    if (!m_pci)
        return;
    bool written = true;
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(m_device));
        uint32_t value = 0;
        if (!m_pci->read32(0, m_device, NB_FUNCTION3, D18F3x8C, value))
            return;  // unreadable: not open, and nothing is ever written
        if (value & FUSED_ACCESS_BIT) {
            m_open = true;
            return;
        }
        written = m_pci->write32(0, m_device, NB_FUNCTION3, D18F3x8C, value | FUSED_ACCESS_BIT);
        m_restore = true;
        m_open = written;
    }
    // Logged once the node's lock is released: the logger has a lock of its own.
    if (!written)
        logWarn << L"D18F3x8C[1] not set: the fused P-state registers stay closed" << std::flush;
}

FusedReadGuard::~FusedReadGuard()
{
    if (!m_restore)
        return;
    try {
        bool cleared = true;
        {
            std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(m_device));
            uint32_t value = 0;
            cleared = m_pci->read32(0, m_device, NB_FUNCTION3, D18F3x8C, value)
                      && m_pci->write32(0, m_device, NB_FUNCTION3, D18F3x8C, value & ~FUSED_ACCESS_BIT);
        }
        if (!cleared)
            logWarn << L"D18F3x8C[1] not cleared again: the fused P-state registers stay open" << std::flush;
    } catch (...) {
        // A destructor runs during unwinding too; the bit then stays set.
    }
}
