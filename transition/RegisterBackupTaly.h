#ifndef VANTREL_TRANSITION_REGISTERBACKUPTALY_H
#define VANTREL_TRANSITION_REGISTERBACKUPTALY_H

#include "transition/RegisterBackup.h"
#include "transition/RegisterBackupStore.h"
#include "transition/StartupPStates.h"

#include <cstdint>

class Node;
class SystemAccessor;

// The Taly backup: D18F3xA0, D18F3xD8, D18F3xDC and the fused copies D18F4x1E0-D18F4x1FC of
// every node (the copies reached while NB_CFG bit 33 is set on the node's first CPU), and
// the eight P-state MSRs and the current P-state number of every CPU. The restore then asks
// every core for its start-up P-state (StartupPStates); it logs only what failed.
class RegisterBackupTaly : public RegisterBackup
{
public:
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_006B = 0xC001006Bu;
    static constexpr int D18F3xA0 = 0xA0;
    static constexpr int D18F3xD8 = 0xD8;
    static constexpr int D18F3xDC = 0xDC;
    static constexpr int D18F4x1E0 = 0x1E0;
    static constexpr int FUSED_REGISTER_COUNT = 8; // D18F4x1E0 + 4 * j

    explicit RegisterBackupTaly(SystemAccessor* accessor);

    void backup() override;
    bool restore() override;
    bool restorePStates() override;

private:
    void backupNode(const Node* node);
    bool restoreRegisters() const;

    SystemAccessor* m_accessor;
    RegisterBackupStore m_store;
    StartupPStates m_startup;
};

#endif
