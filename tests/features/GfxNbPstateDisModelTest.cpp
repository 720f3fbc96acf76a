/*
 * Checks on which processors GfxNbPstateDisModel reports support, by building a small simulated
 * machine with a chosen model and stepping and asking isSupported(). The question needs an
 * accessor with its CPUID accessors created and a node to ask about; without them the answer is
 * no.
 */
#include "features/GfxNbPstateDisModel.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr uint32_t VESK_SIGNATURE = 0x00100F00u;  // family 10h, model and stepping below

// Model and stepping are placed in the low byte of the signature: model 6, stepping 2 gives
// 0x00100F62. Both have to fit in four bits.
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
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    profile.setCpuid(0x1, {VESK_SIGNATURE | static_cast<uint32_t>(model << 4 | stepping), 0, 0, 0});
    profile.setCpuid(0x80000008u, {0, 0, 0x1001u, 0});
    return profile;
}

struct GfxCase {
    int model;
    int stepping;
    bool supported;
};

class GfxNbPstateDisSupport : public ::testing::TestWithParam<GfxCase> {};

TEST_P(GfxNbPstateDisSupport, FollowsModelAndStepping)
{
    // The machine comes first because the topology is built from it, and it is destroyed last.
    sim::ScopedMachine machine(veskProfile(GetParam().model, GetParam().stepping));
    CPUTopologyXVR topology;
    SystemAccessor accessor(&topology, nullptr);
    accessor.createCPUIDAccessors();
    ASSERT_FALSE(topology.nodes().empty());
    EXPECT_EQ(GetParam().supported,
              GfxNbPstateDisModel::isSupported(&accessor, topology.nodes().front()));
}

// The pairs sit on both sides of the limits: model 4 changes between steppings 2 and 3, model 6
// between 1 and 2. Models 2, 7 and 0xA are refused.
INSTANTIATE_TEST_SUITE_P(Models, GfxNbPstateDisSupport, ::testing::Values(
    GfxCase{4, 2, false}, GfxCase{4, 3, true}, GfxCase{5, 3, true}, GfxCase{5, 15, true},
    GfxCase{5, 0, false}, GfxCase{6, 1, false}, GfxCase{6, 2, true}, GfxCase{2, 3, false},
    GfxCase{7, 9, false}, GfxCase{0xA, 3, false}));

TEST(GfxNbPstateDisSupport, NothingToAskMeansNotSupported)
{
    // Model 6, stepping 2 is a supported pair, so each refusal below comes from what is lacking
    // and not from the processor.
    sim::ScopedMachine machine(veskProfile(6, 2));
    CPUTopologyXVR topology;
    SystemAccessor withoutCpuid(&topology, nullptr);
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, topology.nodes().front()));
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, nullptr));
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(nullptr, topology.nodes().front()));
    Node empty;
    EXPECT_FALSE(GfxNbPstateDisModel::isSupported(&withoutCpuid, &empty));
}

} // namespace
