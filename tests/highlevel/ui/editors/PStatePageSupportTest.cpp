// The helpers every P-state page shares.

#include "app/Configuration.h"
#include "highlevel/ui/editors/PStatePageSupport.h"

#include <gtest/gtest.h>

namespace {

// A switch that was never written reads false, and the next chain still starts at the root:
// a read that failed must not leave the cursor on the missing key.
TEST(PStatePageSupport, AnUnsetSwitchReadsFalseAndLeavesTheCursorOnTheRoot)
{
    Configuration::resetForTesting();
    Configuration& config = Configuration::instance();
    config.child("general").child("loggingEnabled").setValue<bool>(true);

    EXPECT_FALSE(PStatePageSupport::topLevelBool("useCOFVID"));
    EXPECT_TRUE(config.child("general").child("loggingEnabled").getValue<bool>());

    config.child("useCOFVID").setValue<bool>(true);
    EXPECT_TRUE(PStatePageSupport::topLevelBool("useCOFVID"));
    Configuration::resetForTesting();
}

} // namespace
