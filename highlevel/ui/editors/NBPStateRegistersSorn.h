#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEREGISTERSSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEREGISTERSSORN_H

#include "features/PCIRegister.h"

#include <cstdint>
#include <functional>

class SystemAccessor;

// D18F6x90 and D18F6x94 of node 0 as the Sorn, Pirk and Pirk2 NB page reads and writes them.
// The NB worker writes its requests into D18F6x90 from its own thread, so every update is one
// read-modify-write under node 0's register lock; a failure is logged once the lock is released.
class NBPStateRegistersSorn
{
public:
    explicit NBPStateRegistersSorn(SystemAccessor* accessor);

    // The register `reg` is set up for (initF6x90, initF6x94); its value is 0 after a failure.
    bool read(PCIRegister& reg) const;
    // Reads the register, writes what `change` makes of the value read and leaves that in
    // `reg`. `change` runs under the lock, so it neither logs nor takes a lock. A failed read
    // writes nothing. False, with a warning, when the read or the write failed.
    bool update(PCIRegister& reg, const std::function<uint32_t(uint32_t)>& change) const;

private:
    SystemAccessor* m_accessor;
};

#endif
