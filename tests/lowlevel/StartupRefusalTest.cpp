// The refusals of the start-up objects: the routing PCI accessor, the extended-configuration
// helper and the power-scheme manager, each with the text the "Vantrel Error" box shows.

#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCIExtHelper.h"
#include "lowlevel/PCI_gen.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/PowerSchemeManager_Vista.h"
#include "lowlevel/PowerSchemeManager_XP.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/win32/PowerPolicyStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int NODE0_FUNCTION0 = 0;
constexpr uint16_t VENDOR_REGISTER = 0x00;
constexpr uint32_t FOREIGN_VENDOR_ID = 0x12341234u;
// The system's message ends in a line break, which is part of the text the managers pass on and so
// part of the comparison.
const char* const ACCESS_DENIED = "Access is denied.\r\n";

// The per-CPU accessors in the order the helper asks for them.
enum Accessors { NoAccessors, WithCPUID, WithIO, WithMemory, WithMMIO, AllAccessors };

// A simulated machine with the start-up objects built up to a chosen stage. The stages are
// cumulative because the enum values are compared with >=: WithIO creates the CPUID and IO
// accessors and nothing beyond them.
struct Platform
{
    Platform(const sim::Profile& profile, Accessors accessors)
        : machine(profile), topology(new CPUTopologyXVR), os(new PCI_win),
          accessor(new SystemAccessor(topology.get(), os.get()))
    {
        if (accessors >= WithCPUID)
            accessor->createCPUIDAccessors();
        if (accessors >= WithIO)
            accessor->createIOAccessors();
        if (accessors >= WithMemory)
            accessor->createMemoryAccessors();
        if (accessors >= WithMMIO)
            accessor->createMMIOAccessors();
        if (accessors >= AllAccessors)
            accessor->createMSRAccessors();
    }

    // The order of these members matters. The machine is built first because the others open its
    // driver, and destruction runs backwards: the accessor goes before the topology and the PCI
    // object it points to but does not own, and the machine goes last.
    sim::ScopedMachine machine;
    std::unique_ptr<CPUTopologyXVR> topology;
    std::unique_ptr<PCI_win> os;
    std::unique_ptr<SystemAccessor> accessor;
};

// The preset with its extended-configuration route forced to one choice. A helper that asks for
// the memory-mapped route on this machine is therefore refused.
sim::Profile cf8Machine()
{
    sim::Profile profile = sim::Profile::preset("vesk");
    profile.route = sim::ExtendedRoute::Cf8;
    return profile;
}

sim::Profile noRouteMachine()
{
    sim::Profile profile = sim::Profile::preset("vesk");
    profile.route = sim::ExtendedRoute::None;
    return profile;
}

// The text of what the construction threw; empty when it threw nothing.
std::string refusalOf(const std::function<void()>& construct)
{
    try {
        construct();
    } catch (const std::exception& e) {
        // The text is copied into the returned string before the exception object goes away.
        // Something not derived from std::exception would pass through and fail the test.
        return e.what();
    }
    return std::string();
}

// The object lives just long enough to be constructed. When the constructor throws, nothing
// remains to be destroyed but its finished members.
void buildRouting(Platform& platform)
{
    PCI_gen pci(platform.accessor.get(), platform.os.get());
}

void buildHelper(Platform& platform, int type)
{
    PCIExtHelper helper(platform.accessor.get(), type);
}

}  // namespace

// Each row names the machine, the stage of accessors, a change made after they exist, and the
// constructor that must then refuse. The helper rows climb one stage at a time, so each meets the
// first accessor that is still absent and gets its text.
TEST(StartupRefusal, PCIAccessRefusalsGiveTheirText)
{
    struct Case {
        const char* what;
        sim::Profile profile;
        Accessors accessors;
        std::function<void(Platform&)> change;
        std::function<void(Platform&)> construct;
        const char* text;
    };
    const auto nothing = [](Platform&) {};
    const auto automatic = [](Platform& p) { buildHelper(p, PCIExtHelper::Automatic); };
    // Fails the driver's own read of the vendor id in node 0, function 0. In the routing rows this
    // closes the path that remains when no helper can be built, so the routing accessor's text
    // appears and not the helper's.
    const auto driverCannotReadVendor = [](Platform& p) {
        p.machine->addFault(sim::Fault::pci(0, NODE0_FUNCTION0, VENDOR_REGISTER, sim::Access::Read));
    };
    // In the row with the foreign vendor id the register itself is changed, so reads succeed on
    // whichever route is tried and still give an unacceptable answer.
    const Case cases[] = {
        {"no CPUID accessor", cf8Machine(), NoAccessors, nothing, buildRouting,
         "PCI_gen: Did you build CPUID?"},
        {"no helper and the driver cannot read the vendor id", cf8Machine(), WithMMIO, driverCannotReadVendor,
         buildRouting, "PCI_gen: Could not access processor PCI config space."},
        {"every route reads another maker's vendor id", cf8Machine(), AllAccessors,
         [](Platform& p) { p.machine->pokeNode(0, NODE0_FUNCTION0, VENDOR_REGISTER, FOREIGN_VENDOR_ID); },
         buildRouting, "PCI_gen: Could not access processor PCI config space."},
        {"no route reads the vendor id", noRouteMachine(), AllAccessors, driverCannotReadVendor, buildRouting,
         "PCI_gen: Could not access processor PCI config space."},
        {"helper without CPUID", cf8Machine(), NoAccessors, nothing, automatic, "PCIExtHelper: Cannot access CPUID."},
        {"helper without IO", cf8Machine(), WithCPUID, nothing, automatic, "PCIExtHelper: Cannot accesss IO."},
        {"helper without memory", cf8Machine(), WithIO, nothing, automatic, "PCIExtHelper: Cannot accesss Memory."},
        {"helper without MMIO", cf8Machine(), WithMemory, nothing, automatic, "PCIExtHelper: Cannot accesss MMIO."},
        {"helper without MSR", cf8Machine(), WithMMIO, nothing, automatic, "PCIExtHelper: Cannot accesss MSR."},
        {"helper on a machine without a route", noRouteMachine(), AllAccessors, nothing, automatic,
         "PCIExtHelper: Could not set specified accessType"},
        {"helper asked for a route the machine lacks", cf8Machine(), AllAccessors, nothing,
         [](Platform& p) { buildHelper(p, PCIExtHelper::MemoryMapped); },
         "PCIExtHelper: Could not set specified accessType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each row keeps faults and changed registers from reaching the next
        // one. The change is applied afterwards, so the accessors themselves are always created on
        // an undisturbed machine.
        Platform platform(c.profile, c.accessors);
        c.change(platform);
        // One side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(c.text, refusalOf([&] { c.construct(platform); }));
    }
}

// Faults of the operating system's power-scheme functions, each with the manager's text.
TEST(StartupRefusal, PowerSchemeRefusalsGiveTheirText)
{
    // The major version decides which manager is created, 6 for the newer form and 5 for the
    // older. The same enumeration fault therefore appears twice with different texts.
    struct Case {
        const char* what;
        uint32_t windowsMajor;
        bool versionFails;
        std::function<void(win32::PowerPolicyState&)> fault;
        std::string text;
    };
    // The version row needs no fault in the power state, because its failure is set in the
    // machine's profile.
    const auto none = [](win32::PowerPolicyState&) {};
    const Case cases[] = {
        {"version unknown", 6, true, none, std::string("Could not get Windows version: ") + ACCESS_DENIED},
        {"schemes cannot be counted", 6, false, [](win32::PowerPolicyState& s) { s.enumerationFails = true; },
         std::string("Could not get Power Schemes size: ") + ACCESS_DENIED},
        {"a name cannot be read", 6, false, [](win32::PowerPolicyState& s) { s.nameReadFails = true; },
         std::string("Could not read Power Scheme name: ") + ACCESS_DENIED},
        {"older form cannot enumerate", 5, false, [](win32::PowerPolicyState& s) { s.enumerationFails = true; },
         std::string("Could not enumerate Power Schemes: ") + ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // This has to precede saving the state and creating the manager, so that both use the file
        // in this row's temporary directory.
        setenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8().constData(), 1);
        sim::Profile profile = sim::Profile::preset("vesk");
        profile.os.major = c.windowsMajor;
        profile.os.versionQueryFails = c.versionFails;
        sim::ScopedMachine machine(profile);
        // Both managers keep state beyond the life of one object, so a row could otherwise see
        // what the one before it loaded.
        PowerSchemeManager_Vista::resetForTests();
        PowerSchemeManager_XP::resetForTests();
        win32::PowerPolicyState state = win32::defaultPowerPolicy();
        c.fault(state);
        ASSERT_TRUE(win32::savePowerPolicy(state));

        // The smart pointer takes the manager if create() unexpectedly succeeds. The text is then
        // empty and the comparison fails without a leak.
        EXPECT_EQ(c.text, refusalOf([] { std::unique_ptr<PowerSchemeManager> m(PowerSchemeManager::create()); }));
        unsetenv("VANTREL_POWER_STATE");
    }
    // Leaves no state of the last row for tests that run later in the same process.
    PowerSchemeManager_Vista::resetForTests();
    PowerSchemeManager_XP::resetForTests();
}
