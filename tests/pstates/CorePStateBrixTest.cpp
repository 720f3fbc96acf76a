/*
 * Checks how a Brix P-state is made from each of its sources: a PSS control and status word, an
 * XPSS entry, a frequency with a voltage, or just a CPU. Each test that constructs P-states first
 * sets up a test system on a brix profile, varied by revision or brand where the result depends on
 * it, and passes on its accessor and CPUs. The tables hold expected FID and VID codes, and the
 * last tests cover round trips, order and equality.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateError.h"
#include "tests/pstates/BrixTestProfiles.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// From the low end: FID 12 in bits 5 to 0, VID 6 in bits 10 to 6, stabilization time 5 in bits 17
// to 11, voltage step 1 in bits 19 and 18, ramp offset 1 in bits 29 and 28, relief time 2 in bits
// 31 and 30. Bit 27 is clear.
constexpr uint32_t CONTROL = 0x9024298Cu;
constexpr uint32_t VID_IN_STATUS = 1u << 27;

PSSEntry pss(uint32_t control, uint32_t status)
{
    PSSEntry entry;
    entry.Control = control;
    entry.Status = status;
    return entry;
}

// Splits a value into bytes, lowest first. Asked for eight bytes, it pads the 32-bit values used
// here with four zero bytes.
XPSSEntry::Buffer word(uint64_t value, size_t bytes)
{
    XPSSEntry::Buffer buffer;
    for (size_t i = 0; i < bytes; ++i)
        buffer.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return buffer;
}

TEST(CorePStateBrix, ControlWordDecodes)
{
    for (int revision : {4, 5, 6}) {
        VeskTestSystem system(brixtest::withRevision(revision));
        CorePStateBrix pstate(system.accessor(), system.cpu(0), pss(CONTROL, 0));
        EXPECT_EQ(12, pstate.fid()) << revision;
        // The FID counts steps of 100 MHz from 800 MHz: 800 + 12 * 100 = 2000. The VID counts
        // steps of 25 mV down from 1.55 V: 1.55 - 6 * 0.025 = 1.40.
        EXPECT_EQ(2000u, pstate.frequency());
        EXPECT_EQ(6, pstate.vid());
        EXPECT_DOUBLE_EQ(1.40, pstate.voltage());
        const TransitionTimingsBrix& t = pstate.transitionTimings();
        EXPECT_EQ(2, t.isochronusReliefTime);
        EXPECT_EQ(1, t.rampVoltOffset);
        EXPECT_EQ(400, t.stopGrantTimeoutCount);
        EXPECT_EQ(1, t.maxVoltageStep);
        EXPECT_EQ(5, t.voltStabilizationTime);
        EXPECT_FALSE(t.writeToPort80);
        EXPECT_EQ(revision, pstate.revision());
    }
}

struct StatusCase {
    int revision;
    uint32_t control;
    uint32_t status;
    uint8_t vid;
};

TEST(CorePStateBrix, VidFromStatusOnlyFromRevisionFiveWithBit27AndAValidStatus)
{
    // 0xA40 >> 6 is 41, a code that needs six bits. The second case differs from the first just in
    // bit 29 of the status, which marks it as invalid, so the VID falls back to the 6 in the
    // control word.
    const StatusCase cases[] = {
        {5, CONTROL | VID_IN_STATUS, 0x00000A40u, 41},
        {5, CONTROL | VID_IN_STATUS, 0x20000A40u, 6},
        {5, CONTROL | VID_IN_STATUS, 0x20000000u, 6},
        {5, CONTROL, 0x00000A40u, 6},
        {4, CONTROL | VID_IN_STATUS, 0x00000A40u, 6},
        {6, CONTROL | VID_IN_STATUS, 0x00000A40u, 41},
    };
    for (const StatusCase& c : cases) {
        VeskTestSystem system(brixtest::withRevision(c.revision));
        CorePStateBrix pstate(system.accessor(), system.cpu(0), pss(c.control, c.status));
        EXPECT_EQ(c.vid, pstate.vid()) << c.revision << " " << std::hex << c.control << " " << c.status;
        if (c.vid == 41) {
            // From code 32, at 0.7625 V, a step is 12.5 mV: 0.7625 - 9 * 0.0125 = 0.65.
            EXPECT_DOUBLE_EQ(0.65, pstate.voltage());
        }
    }
}

TEST(CorePStateBrix, BlankPState)
{
    for (int brand : {0, 9}) {
        VeskTestSystem system(brixtest::withBrand(sim::Profile::preset("brix"), brand));
        CorePStateBrix blank(system.accessor(), system.cpu(1));
        EXPECT_EQ(800u, blank.frequency());
        // Brand 9 has a voltage offset, which takes 0.1 V off the 1.55 V that VID 0 stands for.
        EXPECT_DOUBLE_EQ(brand ? 1.45 : 1.55, blank.voltage());
        EXPECT_EQ(brand != 0, blank.brandVoltageOffset());
        EXPECT_EQ("", blank.name());
        EXPECT_EQ(-1, blank.softwareIndex());
        EXPECT_EQ(-1, blank.hardwareIndex());
        EXPECT_TRUE(blank.isEnabled());
        EXPECT_FALSE(blank.isBoosted());
        EXPECT_EQ(0u, blank.nbFrequency());
        EXPECT_EQ(nullptr, blank.pssEntry());
        ASSERT_EQ(2u, blank.cpus().size());  // every CPU of the node
        EXPECT_EQ(0, blank.cpus()[0]->apicId);
        EXPECT_EQ(1, blank.cpus()[1]->apicId);
        // These setters have no effect on this kind of P-state: the DID stays 0, the state stays
        // enabled and the hardware index stays -1.
        blank.setDid(3);
        blank.setEnabled(false);
        blank.setHardwareIndex(4);
        EXPECT_EQ(0, blank.did());
        EXPECT_TRUE(blank.isEnabled());
        EXPECT_EQ(-1, blank.hardwareIndex());
    }
}

TEST(CorePStateBrix, BrandOffsetIdentifiers)
{
    for (int id = 0; id < 64; ++id)
        EXPECT_EQ(id == 9 || id == 10 || id == 30 || id == 35, CorePStateBrix::hasBrandVoltageOffset(id)) << id;
}

TEST(CorePStateBrix, XpssWordsMustBeFourBytes)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    XPSSEntry entry;
    entry.Control = word(CONTROL, 4);
    entry.Status = word(0, 4);
    entry.ControlMask = word(0xFFFFFFFF, 4);
    entry.StatusMask = entry.ControlMask;
    CorePStateBrix pstate(system.accessor(), system.cpu(0), entry);
    EXPECT_EQ(12, pstate.fid());
    ASSERT_NE(nullptr, pstate.xpssEntry());
    // One word at a time gets eight bytes, so the size check is shown to cover the control and the
    // status word separately. The constructor must throw; reaching FAIL means that it did not.
    for (auto sizes : {std::make_pair(8, 4), std::make_pair(4, 8)}) {
        entry.Control = word(CONTROL, sizes.first);
        entry.Status = word(0, sizes.second);
        try {
            CorePStateBrix refused(system.accessor(), system.cpu(0), entry);
            FAIL() << "an XPSS entry with an 8-byte word was accepted";
        } catch (const CorePStateError& e) {
            EXPECT_STREQ("XPSS Package control word size incorrect (must be 32 bits).", e.what());
        }
    }
}

struct BuildCase {
    int revision;
    int brand;
    uint32_t mhz;
    double volts;
    uint8_t fid;
    uint8_t vid;
};

TEST(CorePStateBrix, BuiltFromFrequencyAndVoltage)
{
    // In the first case (2000 - 800) / 100 gives FID 12 and (1.55 - 1.30) / 0.025 gives VID 10.
    // With brand 9 the offset takes 0.1 V off, so 1.30 V needs the code for 1.40 V, which is 6.
    // Codes are limited to their range: 9000 MHz would be FID 82 and becomes 63.
    const BuildCase cases[] = {
        {4, 0, 2000, 1.30, 12, 10},
        {4, 9, 2000, 1.30, 12, 6},
        {5, 0, 2000, 0.775, 12, 31},
        {5, 0, 2000, 0.7625, 12, 32},
        {5, 0, 750, 1.55, 0, 0},
        {5, 0, 700, 1.55, 0, 0},     // never a negative FID
        {5, 0, 9000, 1.55, 63, 0},   // nor one above 63
        {4, 0, 800, 0.10, 0, 31},    // a VID within its five bits
        {5, 0, 800, 0.0, 0, 63},
        {5, 0, 800, 1.90, 0, 0},
    };
    for (const BuildCase& c : cases) {
        VeskTestSystem system(brixtest::withBrand(brixtest::withRevision(c.revision), c.brand));
        CorePStateBrix pstate(system.accessor(), system.cpu(0), c.mhz, c.volts);
        EXPECT_EQ(c.fid, pstate.fid()) << c.mhz << " MHz " << c.volts << " V";
        EXPECT_EQ(c.vid, pstate.vid()) << c.mhz << " MHz " << c.volts << " V";
    }
}

TEST(CorePStateBrix, EveryVidCodeRoundTrips)
{
    for (int revision : {4, 5}) {
        for (int brand : {0, 35}) {
            VeskTestSystem system(brixtest::withBrand(brixtest::withRevision(revision), brand));
            // Revision 4 has five VID bits and so 32 codes; from revision 5 on there are six bits
            // and 64 codes.
            const int codes = revision >= 5 ? 64 : 32;
            for (int vid = 0; vid < codes; ++vid) {
                CorePStateBrix coded(system.accessor(), system.cpu(0));
                coded.setVid(static_cast<uint8_t>(vid));
                // Turns the code into a voltage and back. A rounding error, or a brand offset
                // applied in just one direction, would give a neighbouring or shifted code.
                CorePStateBrix built(system.accessor(), system.cpu(0), 1000u, coded.voltage());
                EXPECT_EQ(vid, built.vid()) << "revision " << revision << " brand " << brand;
            }
        }
    }
}

TEST(CorePStateBrix, OrderedByFidThenByTheLargerVid)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    CorePStateBrix fid10(system.accessor(), system.cpu(0), 1800u, 0.8);
    CorePStateBrix fid12(system.accessor(), system.cpu(0), 2000u, 1.5);
    // 1.0 V is VID 22 and 1.5 V is VID 2. With equal FIDs the larger code, which is the lower
    // voltage, sorts first.
    CorePStateBrix fid12Low(system.accessor(), system.cpu(0), 2000u, 1.0);
    EXPECT_TRUE(fid10 < fid12);
    EXPECT_FALSE(fid12 < fid10);
    EXPECT_TRUE(fid12Low < fid12);
    EXPECT_FALSE(fid12 < fid12Low);

    CorePStateBrix timed(system.accessor(), system.cpu(0), 2000u, 1.5);
    TransitionTimingsBrix timings;
    timings.voltStabilizationTime = 9;
    timed.setTransitionTimings(timings);
    // Equality leaves out the transition timings.
    EXPECT_TRUE(timed == fid12);
    std::unique_ptr<CorePState> copy(timed.clone());
    EXPECT_TRUE(*copy == timed);
    EXPECT_EQ(2u, copy->cpus().size());
    // The CPU does count: the same frequency and voltage on another CPU make a different P-state.
    CorePStateBrix otherCpu(system.accessor(), system.cpu(1), 2000u, 1.5);
    EXPECT_FALSE(otherCpu == fid12);
}

} // namespace
