#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEREGISTERSNAPSHOT_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEREGISTERSNAPSHOT_H

class CorePState;
class PStateConfigController;
class SystemAccessor;

// The register snapshot a P-state page keeps in the configuration under "System": the P-state
// registers as they stand, one stored table per CPU at its place, each P-state with the page's
// own stored fields (savePState, loadPState), its hardware index and whether the firmware
// capped it. A file holds it, so that its load brings back the registers of the moment of its
// save, whatever source the tables came from.
class PStateRegisterSnapshot
{
public:
    PStateRegisterSnapshot(SystemAccessor* accessor, PStateConfigController& page);

    // Stores the registers as they read now; a CPU whose registers could not be read keeps its
    // place without P-states.
    void store() const;
    // Writes the stored registers back, each on the register it names (by position in a
    // snapshot stored before the index key); a register the snapshot lacks keeps what it holds.
    void write() const;
    // The dry read of a load: the stored tables against the machine's CPUs, each against the
    // register count, and every stored P-state read into scratch as write() would read it.
    void check(CorePState* scratch, int registers) const;

private:
    SystemAccessor* accessor;
    PStateConfigController& page;
};

#endif
