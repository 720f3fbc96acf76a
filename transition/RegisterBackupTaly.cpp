#include "transition/RegisterBackupTaly.h"

#include "app/LogStream.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NbCfgBitGuard.h"

namespace {
constexpr int FUNCTION3 = 3;
constexpr int FUNCTION4 = 4;
constexpr int REGISTER_STRIDE = 4;
} // namespace

RegisterBackupTaly::RegisterBackupTaly(SystemAccessor* accessor)
    : m_accessor(accessor), m_store(accessor), m_startup(accessor)
{
}

void RegisterBackupTaly::backup()
{
    CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return;
    for (const Node* node : topology->nodes())
        backupNode(node);
    for (const CPU* cpu : topology->cpus()) {
        for (uint32_t msr = MSR_C001_0064; msr <= MSR_C001_006B; ++msr)
            m_store.saveMsr(cpu, msr);
        m_startup.save(cpu);
    }
}

void RegisterBackupTaly::backupNode(const Node* node)
{
    for (int offset : {D18F3xA0, D18F3xD8, D18F3xDC})
        m_store.savePci(node, FUNCTION3, offset);
    if (node->cpus.empty())
        return;
    NbCfgBitGuard guard(*m_accessor, node->cpus.front());
    // A closed view reads 0 for every fused register: keeping those would make the restore
    // write zeros over the fused copies.
    if (!guard.isOpen()) {
        logWarn << L"Fused P-state registers of node " << node->id << L" not saved: NB_CFG bit 33 is not set"
                << std::flush;
        return;
    }
    for (int j = 0; j < FUSED_REGISTER_COUNT; ++j) {
        // Kept in the PCI map: the restore writes them with the conventional registers.
        const int offset = D18F4x1E0 + REGISTER_STRIDE * j;
        uint32_t value = 0;
        PCI* pci = m_accessor->pci();
        if (pci && pci->readExt32(0, 0, RegisterBackupStore::deviceOf(node), FUNCTION4, static_cast<uint16_t>(offset), value))
            m_store.storePci(node, FUNCTION4, offset, value);
    }
}

// The fused copies are no firmware table's: they stay as they are.
bool RegisterBackupTaly::restorePStates()
{
    return restoreFirmwarePart(m_store, m_startup, MSR_C001_0064, MSR_C001_006B);
}

bool RegisterBackupTaly::restore()
{
    const bool restored = restoreRegisters();
    return m_startup.requestAndConfirmAll(MSR_C001_0064, MSR_C001_006B) && restored;
}

// The fused copies accept writes only while NB_CFG bit 33 is set, so each node's writes run
// under the guard on its first CPU; when the guard cannot open the view, only the node's
// other registers go back.
bool RegisterBackupTaly::restoreRegisters() const
{
    bool restored = true;
    for (const auto& entry : m_store.cpus())
        restored = m_store.restoreMsrs(entry.second) && restored;
    for (const auto& entry : m_store.nodes()) {
        const RegisterBackupStore::SavedNode& saved = entry.second;
        if (saved.node->cpus.empty()) {
            restored = m_store.restoreRegisters(saved) && restored;
            continue;
        }
        bool open = false;
        {
            NbCfgBitGuard guard(*m_accessor, saved.node->cpus.front());
            open = guard.isOpen();
            if (open)
                restored = m_store.restoreRegisters(saved) && restored;
            else
                restored = m_store.restoreConventionalRegisters(saved) && restored;
        }
        if (!open) {
            logWarn << L"Fused P-state registers of node " << saved.node->id
                    << L" not restored: NB_CFG bit 33 is not set" << std::flush;
            restored = false;
        }
    }
    return restored;
}
