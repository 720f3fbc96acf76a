/*
 * Checks which models and steppings GfxNbPstateDisModel accepts, how its status follows from two
 * MSRs, and how its thread starts out. The support tests build a small profile with a patched
 * CPUID signature and ask the static isSupported. The status tests poke registers on a simulated
 * platform, clear the access trace and then call status(), so the trace holds that call's accesses
 * alone.
 */
#include "transition/GfxNbPstateDisModel.h"
#include "transition/GfxNbPstateDisTransitionThread.h"
#include "tests/support/SimulatedPlatform.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Extended family 1 plus base family 0xF gives 10h.
constexpr uint32_t VESK_SIGNATURE = 0x00100F00u;  // family 10h, model and stepping below

sim::Profile veskProfile(int model, int stepping)
{
    const QJsonObject document{
        {"name", "gfx"},
        {"cpuCount", 2},
        {"nodeCount", 1},
        {"msrs", QJsonObject{{"C001001F", "0040000000000000"}}},
        {"nodePci", QJsonObject{{"F0x000", "12001022"}, {"F0x068", "0"}, {"F3xE8", "0"}}}};
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Model 5, stepping 3 gives 0x00100F53. Both must stay below 16, or they would spill into the
    // neighbouring fields.
    profile.setCpuid(0x1, {VESK_SIGNATURE | static_cast<uint32_t>(model << 4 | stepping), 0, 0, 0});
    profile.setCpuid(0x80000008u, {0, 0, 0x1001u, 0});
    return profile;
}

struct GfxCase {
    int model;
    int stepping;
    bool supported;
};

// GoogleTest finds this by argument type and prints it in place of the raw bytes of the case.
void PrintTo(const GfxCase& c, std::ostream* os)
{
    *os << "model " << c.model << " stepping " << c.stepping;
}

class GfxNbPstateDisSupport : public ::testing::TestWithParam<GfxCase> {};

TEST_P(GfxNbPstateDisSupport, FollowsModelAndStepping)
{
    sim::ScopedMachine machine(veskProfile(GetParam().model, GetParam().stepping));
    CPUTopologyXVR topology;
    SystemAccessor accessor(&topology, nullptr);
    // isSupported needs these accessors; without them it answers false, as
    // NothingToAskMeansNotSupported shows.
    accessor.createCPUIDAccessors();
    // front() on an empty list would be undefined, so the test stops here.
    ASSERT_FALSE(topology.nodes().empty());
    EXPECT_EQ(GetParam().supported,
              GfxNbPstateDisModel::isSupported(&accessor, topology.nodes().front()));
}

// Pairs around the borders: model 4 changes between steppings 2 and 3, model 6 between 1 and 2.
// Model 5 is refused at stepping 0 and accepted at 3 and 15.
INSTANTIATE_TEST_SUITE_P(Models, GfxNbPstateDisSupport, ::testing::Values(
    GfxCase{4, 2, false}, GfxCase{4, 3, true}, GfxCase{5, 3, true}, GfxCase{5, 15, true},
    GfxCase{5, 0, false}, GfxCase{6, 1, false}, GfxCase{6, 2, true}, GfxCase{2, 3, false},
    GfxCase{7, 9, false}, GfxCase{0xA, 3, false}));

TEST(GfxNbPstateDisSupport, NothingToAskMeansNotSupported)
{
    // Model 6, stepping 2 is supported in the cases above, so each false here comes from what is
    // left out and not from the signature.
    sim::ScopedMachine machine(veskProfile(6, 2));
    CPUTopologyXVR topology;
    SystemAccessor withoutCpuid(&topology, nullptr);
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, topology.nodes().front()));
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, nullptr));
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(nullptr, topology.nodes().front()));
    Node empty;
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, &empty));
}

struct StatusCase {
    uint32_t cfgHigh;       // C001_001F bits 63:32
    uint32_t statusLow;     // C001_0071 bits 31:0
    int status;
    bool readsC001_0071;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << std::hex << "C001_001F high " << c.cfgHigh << ", C001_0071 low " << c.statusLow;
}

class GfxNbPstateDisStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GfxNbPstateDisStatus, FromBit62AndBit22)
{
    SimulatedPlatform platform("vesk-gfx");
    const Node* node = platform.topology().nodes().front();
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. 0x40000000 ends
    // up as bit 62.
    platform.machine().pokeMsr(0, 0xC001001Fu, uint64_t(GetParam().cfgHigh) << 32);
    platform.machine().pokeMsr(0, 0xC0010071u, GetParam().statusLow);
    GfxNbPstateDisModel model(&platform.accessor(), node);
    platform.machine().clearTrace();
    EXPECT_EQ(GetParam().status, model.status());
    bool read71 = false;
    for (const sim::TraceEntry& e : platform.machine().trace()) {
        read71 = read71 || (e.space == sim::Space::Msr && e.reg == 0xC0010071u);
        // On the node's first CPU.
        if (e.space == sim::Space::Msr) {
            EXPECT_EQ(0, e.cpu);
        }
    }
    // C001_0071 may be read only when bit 62 is set; otherwise the first register already settles
    // the status as 2.
    EXPECT_EQ(GetParam().readsC001_0071, read71);
}

// 0x00400000 is bit 22. 0xBFFFFFFF sets the whole upper half except bit 62 and still gives 2, so
// no other bit there counts.
INSTANTIATE_TEST_SUITE_P(Cases, GfxNbPstateDisStatus, ::testing::Values(
    StatusCase{0x40000000u, 0x00400000u, 1, true}, StatusCase{0x40000000u, 0, 0, true},
    StatusCase{0, 0x00400000u, 2, false}, StatusCase{0xBFFFFFFFu, 0, 2, false}));

TEST(GfxNbPstateDisModel, AFailedReadIsNoStatus)
{
    SimulatedPlatform platform("vesk-gfx");
    GfxNbPstateDisModel model(&platform.accessor(), platform.topology().nodes().front());
    // Bit 62 must be set, or status() would stop at the first register and never meet the fault on
    // the second.
    platform.machine().pokeMsr(0, 0xC001001Fu, 1ull << 62);
    platform.machine().addFault(sim::Fault::msr(0xC0010071u, sim::Access::Read));
    EXPECT_EQ(GfxNbPstateDisModel::STATUS_UNREADABLE, model.status());
    // With the first fault gone, the second check fails for C001_001F alone.
    platform.machine().clearFaults();
    platform.machine().addFault(sim::Fault::msr(0xC001001Fu, sim::Access::Read));
    EXPECT_EQ(GfxNbPstateDisModel::STATUS_UNREADABLE, model.status());
}

TEST(GfxNbPstateDisModel, ThreadStartsWithHalfSecondDwellsAndNeverRuns)
{
    SimulatedPlatform platform("vesk-gfx");
    // Held by pointer so that the test can destroy the model at a chosen point.
    std::unique_ptr<GfxNbPstateDisModel> model(
        new GfxNbPstateDisModel(&platform.accessor(), platform.topology().nodes().front()));
    EXPECT_EQ(500, model->thread().setFor());
    EXPECT_EQ(500, model->thread().clearFor());
    EXPECT_FALSE(model->thread().isRunning());
    // Destroying a model whose thread never ran returns at once (no wait on a thread).
    model.reset();
}

} // namespace
