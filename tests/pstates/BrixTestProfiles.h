#ifndef VANTREL_TESTS_PSTATES_BRIXTESTPROFILES_H
#define VANTREL_TESTS_PSTATES_BRIXTESTPROFILES_H

#include "platform/sim/Profile.h"

#include <cstdint>

// The brix preset and the variants the Brix tests use.
namespace brixtest {

// Revision 4 (extended model 2) with C001_0042 [60:56] 1Eh, or revision 6 (extended
// model 6); revision 5 is the preset.
sim::Profile withRevision(int revision);
// Brand identifier in CPUID leaf 1 EBX[7:0].
sim::Profile withBrand(sim::Profile profile, int brandId);
// C001_0042 with this maxFid [21:16] (and maxVid [53:48]).
sim::Profile withLimits(sim::Profile profile, uint8_t maxFid, uint8_t maxVid = 8);
// HyperTransport link 0 frequency code and extension bit.
sim::Profile withLink(sim::Profile profile, uint32_t code, uint32_t extension = 0);

} // namespace brixtest

#endif
