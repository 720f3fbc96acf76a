#include "platform/sim/AcpiTableBuilder.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

namespace sim {

// Placeholder until firmware tables are generated: the machine has none.
bool buildAcpiTables(Machine& machine, const Profile& profile, QString* error)
{
    (void)machine;
    (void)profile;
    (void)error;
    return true;
}

} // namespace sim
