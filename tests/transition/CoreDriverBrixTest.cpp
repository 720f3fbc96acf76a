#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "pstates/CorePStateBrix.h"
#include "transition/CorePStateTransitionerBrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The Brix driver over the simulated machine, through the tools driver's FID/VID request:
// what each revision lets through, what the request carries and how wide the VID it reads
// back is.

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t MSR_C001_0042 = 0xC0010042u;
constexpr uint32_t IOCTL_BRIX_FIDVID = 0xFFF0285Cu;
constexpr uint32_t REVISION4_SIGNATURE = 0x00020FB2u;
constexpr uint32_t REVISION6_SIGNATURE = 0x00060FB2u;
constexpr uint64_t CURRENT_FID_FIELD = 0x3Full;
constexpr unsigned CURRENT_VID_SHIFT = 32;
constexpr uint64_t CURRENT_VID_FIELD = 0x3Full << CURRENT_VID_SHIFT;
constexpr uint8_t ODD_FID = 0x0B;

// The brix preset (revision 5) or a variant of revision 4 or 6.
sim::Profile brix(int revision)
{
    sim::Profile profile = sim::Profile::preset("brix");
    const uint32_t signature = revision == 4 ? REVISION4_SIGNATURE : revision == 6 ? REVISION6_SIGNATURE : 0;
    if (signature) {
        for (sim::CpuProfile& cpu : profile.cpus) {
            cpu.cpuid[0x00000001].eax = signature;
            cpu.cpuid[0x80000001].eax = signature;
        }
    }
    return profile;
}

std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// The request the default timings make: VID word [29:24], control word with FID [5:0],
// VID [10:6] and the timing fields of the defaults.
std::string request(uint8_t fid, uint8_t vid)
{
    const TransitionTimingsBrix timings;
    const uint32_t control = fid | (uint32_t(vid & 0x1F) << 6) | (uint32_t(timings.voltStabilizationTime) << 11)
                             | (uint32_t(timings.maxVoltageStep) << 18)
                             | (uint32_t(timings.stopGrantTimeoutCount / 200) << 20) | (1u << 27)
                             | (uint32_t(timings.rampVoltOffset) << 28) | (uint32_t(timings.isochronusReliefTime) << 30);
    const uint32_t vidWord = uint32_t(vid & 0x3F) << 24;
    return "W ioctl " + hex(IOCTL_BRIX_FIDVID) + " = " + hex((uint64_t(control) << 32) | vidWord);
}

CorePStateBrix target(SimSystem& system, int cpu, uint8_t fid, uint8_t vid)
{
    CorePStateBrix state(system.accessor(), system.cpu(cpu));
    state.setFid(fid);
    state.setVid(vid);
    return state;
}

uint64_t currentFid(SimSystem& system, int cpu)
{
    return system.machine().peekMsr(cpu, MSR_C001_0042) & CURRENT_FID_FIELD;
}

uint64_t currentVid(SimSystem& system, int cpu)
{
    return (system.machine().peekMsr(cpu, MSR_C001_0042) & CURRENT_VID_FIELD) >> CURRENT_VID_SHIFT;
}

struct OddFidCase
{
    int revision;
    bool written;
};

void PrintTo(const OddFidCase& c, std::ostream* os)
{
    *os << "revision " << c.revision;
}

class BrixOddFid : public ::testing::TestWithParam<OddFidCase>
{
};

} // namespace

// Below revision 6 an odd FID is refused before the driver touches any register; from
// revision 6 on it goes out as one FID/VID request, which moves both CPUs of the node.
TEST_P(BrixOddFid, IsRefusedWithoutAccessBelowRevisionSix)
{
    SimSystem system(brix(GetParam().revision));
    CorePStateTransitionerBrix driver(&system.accessor());
    const CorePStateBrix odd = target(system, 0, ODD_FID, 10);
    system.machine().clearTrace();
    const size_t requestsBefore = system.machine().requests().size();
    EXPECT_EQ(driver.transition(odd, false), GetParam().written);
    if (!GetParam().written) {
        EXPECT_TRUE(system.traceLines().empty());
        EXPECT_EQ(system.machine().requests().size(), requestsBefore);
        EXPECT_EQ(currentFid(system, 0), 0x0Eu);
        return;
    }
    EXPECT_EQ(system.traceLines(), Lines({request(ODD_FID, 10)}));
    EXPECT_EQ(currentFid(system, 0), ODD_FID);
    EXPECT_EQ(currentFid(system, 1), ODD_FID);
}

INSTANTIATE_TEST_SUITE_P(Revisions, BrixOddFid,
                         ::testing::Values(OddFidCase{4, false}, OddFidCase{5, false}, OddFidCase{6, true}),
                         [](const ::testing::TestParamInfo<OddFidCase>& info) {
                             return "revision" + std::to_string(info.param.revision);
                         });

namespace {

struct VidWidthCase
{
    int revision;
    uint8_t read; // the VID read back from C001_0042 [37:32] = 2Ah
};

void PrintTo(const VidWidthCase& c, std::ostream* os)
{
    *os << "revision " << c.revision;
}

class BrixVidWidth : public ::testing::TestWithParam<VidWidthCase>
{
};

} // namespace

// Below revision 5 the current VID is the five bits [36:32]; from revision 5 on, six.
TEST_P(BrixVidWidth, ReadCurrentTakesTheRevisionsVidBits)
{
    SimSystem system(brix(GetParam().revision));
    CorePStateTransitionerBrix driver(&system.accessor());
    const uint64_t status = system.machine().peekMsr(1, MSR_C001_0042);
    system.machine().pokeMsr(1, MSR_C001_0042, (status & ~(CURRENT_VID_FIELD | CURRENT_FID_FIELD))
                                                   | (0x2Aull << CURRENT_VID_SHIFT) | 0x0C);
    CorePStateBrix holder = target(system, 1, 0, 0);
    system.machine().clearTrace();
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ(holder.fid(), 0x0C);
    EXPECT_EQ(holder.vid(), GetParam().read);
    EXPECT_EQ(system.traceLines(), Lines({"R msr C0010042 = " + hex(system.machine().peekMsr(1, MSR_C001_0042))}));
}

INSTANTIATE_TEST_SUITE_P(Revisions, BrixVidWidth,
                         ::testing::Values(VidWidthCase{4, 0x0A}, VidWidthCase{5, 0x2A}, VidWidthCase{6, 0x2A}),
                         [](const ::testing::TestParamInfo<VidWidthCase>& info) {
                             return "revision" + std::to_string(info.param.revision);
                         });

// A six-bit VID goes out whole in the VID word (the control word keeps its five-bit form)
// and comes back whole on revision 5.
TEST(BrixDriver, ASixBitVidRoundTripsOnRevisionFive)
{
    SimSystem system(brix(5));
    CorePStateTransitionerBrix driver(&system.accessor());
    const CorePStateBrix low = target(system, 0, 0x02, 0x2A);
    system.machine().clearTrace();
    ASSERT_TRUE(driver.transition(low, false));
    EXPECT_EQ(system.traceLines(), Lines({request(0x02, 0x2A)}));
    EXPECT_EQ(currentVid(system, 1), 0x2Au);
    CorePStateBrix holder = target(system, 1, 0, 0);
    ASSERT_TRUE(driver.readCurrent(holder));
    EXPECT_EQ(holder.fid(), 0x02);
    EXPECT_EQ(holder.vid(), 0x2A);
}

// The factory's driver is the one the engine and the meter use: it must reach the device
// through the accessor's FID/VID writer of the target's CPU.
TEST(BrixDriver, TheRegistrysDriverMovesTheNodeThroughTheDevice)
{
    SimSystem system("brix");
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    ASSERT_NE(dynamic_cast<CorePStateTransitionerBrix*>(driver.get()), nullptr);
    ASSERT_NE(system.accessor().writeBrixFIDVID(system.cpu(1)), nullptr);
    const CorePStateBrix state = target(system, 1, 0x0A, 10);
    system.machine().clearTrace();
    EXPECT_TRUE(driver->transition(state, false));
    EXPECT_EQ(system.traceLines(), Lines({request(0x0A, 10)}));
    for (int cpu : {0, 1}) {
        EXPECT_EQ(currentFid(system, cpu), 0x0Au);
        EXPECT_EQ(currentVid(system, cpu), 10u);
    }
}

// A request the device refuses fails the transition; the driver does not retry it.
TEST(BrixDriver, AFailedRequestIsNotRetried)
{
    SimSystem system("brix");
    CorePStateTransitionerBrix driver(&system.accessor());
    system.machine().addFault(sim::Fault::ioctl(IOCTL_BRIX_FIDVID));
    const size_t before = system.machine().requests().size();
    EXPECT_FALSE(driver.transition(target(system, 0, 0x0A, 10), false));
    size_t fidvid = 0;
    const auto requests = system.machine().requests();
    for (size_t i = before; i < requests.size(); ++i)
        fidvid += requests[i].code == IOCTL_BRIX_FIDVID ? 1 : 0;
    EXPECT_EQ(fidvid, 1u);
    EXPECT_EQ(currentFid(system, 0), 0x0Eu);
}
