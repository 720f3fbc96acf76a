#include "pstates/FusedReadGuard.h"

#include "lowlevel/PCI.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

FusedReadGuard::FusedReadGuard(PCI* pci, uint8_t device)
    : m_pci(pci), m_device(device)
{
    if (!m_pci)
        return;
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(m_device));
    uint32_t value = 0;
    if (!m_pci->read32(0, m_device, NB_FUNCTION3, D18F3x8C, value))
        return;  // unreadable: treated as "already open", so nothing is ever written
    if (value & FUSED_ACCESS_BIT)
        return;
    m_pci->write32(0, m_device, NB_FUNCTION3, D18F3x8C, value | FUSED_ACCESS_BIT);
    m_restore = true;
}

FusedReadGuard::~FusedReadGuard()
{
    if (!m_restore)
        return;
    try {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(m_device));
        uint32_t value = 0;
        if (m_pci->read32(0, m_device, NB_FUNCTION3, D18F3x8C, value))
            m_pci->write32(0, m_device, NB_FUNCTION3, D18F3x8C, value & ~FUSED_ACCESS_BIT);
    } catch (...) {
        // A destructor runs during unwinding too; the bit then stays set.
    }
}
