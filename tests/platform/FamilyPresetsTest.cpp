#include "platform/sim/CadiMureModel.h"
#include "platform/sim/FamilyModelPart.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "platform/sim/SornPirkModel.h"

#include <gtest/gtest.h>

namespace {

const uint32_t MSR_C001_0063 = 0xC0010063;
const uint32_t MSR_C001_0064 = 0xC0010064;
const uint32_t MSR_C001_0070 = 0xC0010070;
const uint32_t MSR_C001_0071 = 0xC0010071;
const int NB = 0x18;
const int F3 = 3;
const int F4 = 4;
const uint16_t D18F3x8C = 0x8C;
const uint16_t D18F4x15C = 0x15C;
const uint16_t D18F4x1E0 = 0x1E0;
const uint16_t D18F4x1E8 = 0x1E8;
const unsigned CURPSTATE_SHIFT = 16;

struct PresetCase
{
    const char* preset;
    const char* model;
    int cpus;
    int nodes;
    int boosted;           // hardware number of software P0
    uint64_t status;       // C001_0071 at start, as the file holds it
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.preset;
}

const PresetCase PRESETS[] = {
    {"sorn", "sorn", 4, 1, 1, 0x001D0060000120D0ull},
    {"pirk", "pirk", 2, 1, 0, 0x000100A000003810ull},
    {"pirk2", "pirk", 2, 1, 0, 0x000100A000003810ull},
    {"cadi", "cadi", 8, 1, 2, 0x0055203000022014ull},
    {"cadi-2node", "cadi", 16, 2, 2, 0x0055203000022014ull},
    {"cadi-64", "cadi", 64, 8, 2, 0x0055203000022014ull},
    {"mure", "mure", 4, 1, 2, 0x0054000000022416ull},
    {"sorn-acpi", "sorn", 4, 1, 1, 0x001D0060000120D0ull},
    {"pirk-acpi", "pirk", 2, 1, 0, 0x000100A000003810ull},
    {"cadi-acpi", "cadi", 8, 1, 2, 0x0055203000022014ull},
    {"mure-acpi", "mure", 4, 1, 2, 0x0054000000022416ull},
};

class FamilyPresets : public ::testing::TestWithParam<PresetCase>
{
};

// Every core starts in software P0: the model's start state is the one the file holds.
TEST_P(FamilyPresets, LoadAndStartInP0)
{
    const PresetCase& c = GetParam();
    QString error;
    sim::Profile p = sim::Profile::preset(c.preset, &error);
    ASSERT_TRUE(p.isValid()) << error.toStdString();
    EXPECT_EQ(p.model, c.model);
    EXPECT_TRUE(sim::hasFamilyModel(c.model));
    ASSERT_EQ(int(p.cpus.size()), c.cpus);
    ASSERT_EQ(int(p.nodes.size()), c.nodes);
    sim::ScopedMachine m(p);
    for (int cpu = 0; cpu < c.cpus; ++cpu) {
        SCOPED_TRACE(cpu);
        EXPECT_EQ(m->peekMsr(cpu, MSR_C001_0063), 0u);
        EXPECT_EQ(m->peekMsr(cpu, MSR_C001_0071), c.status);
        EXPECT_EQ(m->peekMsr(cpu, MSR_C001_0070), c.status & 0xFFFFFFFFull);
        EXPECT_EQ((m->peekMsr(cpu, MSR_C001_0071) >> CURPSTATE_SHIFT) & 7u, uint64_t(c.boosted));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNewPreset, FamilyPresets, ::testing::ValuesIn(PRESETS),
                         [](const ::testing::TestParamInfo<PresetCase>& info) {
                             std::string name = info.param.preset;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(FamilyPresetStart, StartPStateMovesEveryCore)
{
    struct Case
    {
        const char* preset;
        uint64_t status; // low half of C001_0071 with software P1
    };
    const Case cases[] = {
        {"sorn", 0x23080},      // hardware 2 (C001_0066)
        {"pirk", 0x14812},      // hardware 1
        {"cadi", 0x32811},      // hardware 3
        {"mure", 0x33412},      // hardware 3: FID 18, VID 34h -> [15:9] 1Ah, [20] 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        sim::Profile p = sim::Profile::preset(c.preset);
        p.behaviour.insert("startPState", 1);
        sim::ScopedMachine m(p);
        EXPECT_EQ(m->peekMsr(0, MSR_C001_0063), 1u);
        EXPECT_EQ(m->peekMsr(0, MSR_C001_0071) & 0xFFFFFFFFull, c.status);
    }
}

TEST(FamilyPresetStart, MureStatusCarriesTheLowVidBitApart)
{
    sim::Profile p = sim::Profile::preset("mure");
    p.setMsr(MSR_C001_0064 + 2, 0x8000014000004A16ull); // P0 VID 25h
    sim::ScopedMachine m(p);
    const uint64_t status = m->peekMsr(0, MSR_C001_0071);
    EXPECT_EQ((status >> 9) & 0x7Fu, 0x12u);
    EXPECT_EQ((status >> 20) & 1u, 1u);
}

TEST(FamilyPresetStart, Pirk2HasNoBoostedStates)
{
    for (const char* preset : {"pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        sim::Profile p = sim::Profile::preset(preset);
        p.setNodePciAll(F4, D18F4x15C, 0x00000008); // [4:2] = 2
        sim::ScopedMachine m(p);
        const uint64_t hardware = (m->peekMsr(0, MSR_C001_0071) >> CURPSTATE_SHIFT) & 7u;
        EXPECT_EQ(hardware, std::string(preset) == "pirk" ? 2u : 0u);
        EXPECT_EQ(m->peekMsr(0, MSR_C001_0063), 0u);
    }
}

// The fused copies show only while D18F3x8C[1] is set; writes meanwhile are lost.
TEST(FamilyPresetFused, SornAndPirkShowFusedRegistersOnlyWhileTheAccessBitIsSet)
{
    struct Case
    {
        const char* preset;
        uint32_t fused0;
    };
    for (const Case& c : {Case{"sorn", 0x08501CE0u}, Case{"pirk", 0x0A203810u}}) {
        SCOPED_TRACE(c.preset);
        sim::ScopedMachine m(QString(c.preset));
        uint32_t value = 5;
        ASSERT_TRUE(m->readPci(0, NB, F4, D18F4x1E0, 4, value));
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(m->writePci(0, NB, F4, D18F4x1E8, 4, 0x12345678u));
        EXPECT_EQ(m->peekNode(0, F4, D18F4x1E8), c.preset == std::string("sorn") ? 0x08503080u : 0x0A205830u);

        ASSERT_TRUE(m->writePci(0, NB, F3, D18F3x8C, 4, 0x2u));
        ASSERT_TRUE(m->readPci(0, NB, F4, D18F4x1E0, 4, value));
        EXPECT_EQ(value, c.fused0);
        ASSERT_TRUE(m->writePci(0, NB, F3, D18F3x8C, 4, 0x0u));
        ASSERT_TRUE(m->readPci(0, NB, F4, D18F4x1E0, 4, value));
        EXPECT_EQ(value, 0u);
    }
}

TEST(FamilyPresetFused, CadiFusedRegistersNeedNoAccessBit)
{
    sim::ScopedMachine m(QString("cadi"));
    uint32_t value = 0;
    ASSERT_TRUE(m->readPci(0, NB, F4, D18F4x1E0, 4, value));
    EXPECT_EQ(value, 0x0AB4101Au);
}

} // namespace

namespace {

const uint32_t MSR_PROBE = 0xC00100FE; // no preset has it

// A part as later behaviour adds one: it answers its own register and sees the start state.
class ProbePart : public sim::FamilyModelPart
{
public:
    void attach(sim::Machine& machine) override { startStatus = machine.peekMsr(0, MSR_C001_0071); }
    sim::Hook readMsr(sim::Machine&, int, uint32_t msr, uint64_t& value) override
    {
        if (msr != MSR_PROBE)
            return sim::Hook::Default;
        value = 42;
        return sim::Hook::Handled;
    }

    uint64_t startStatus = 0;
};

static sim::FamilyModelPartRegistration probeRegistration("zz-test-probe", {"cadi"}, [](const sim::Profile&) {
    return std::unique_ptr<sim::FamilyModelPart>(new ProbePart);
});

TEST(FamilyModelParts, RegisteredPartsJoinTheirModelsOnly)
{
    sim::ScopedMachine cadi(QString("cadi"));
    uint64_t value = 0;
    ASSERT_TRUE(cadi->readMsr(0, MSR_PROBE, value));
    EXPECT_EQ(42u, value);
    sim::PStateModel& model = dynamic_cast<sim::PStateModel&>(cadi->model());
    ASSERT_NE(nullptr, model.part<ProbePart>());
    EXPECT_EQ(0x0055203000022014ull, model.part<ProbePart>()->startStatus);

    sim::ScopedMachine mure(QString("mure"));
    EXPECT_FALSE(mure->readMsr(0, MSR_PROBE, value));
    EXPECT_EQ(nullptr, dynamic_cast<sim::PStateModel&>(mure->model()).part<ProbePart>());
}

} // namespace

namespace {

sim::PStateModel& pstateModel(sim::Machine& machine)
{
    return dynamic_cast<sim::PStateModel&>(machine.model());
}

// Asks CPU `cpu` for software P-state `software` and returns the hardware number it settles on.
uint64_t settleOn(sim::Machine& machine, int cpu, uint64_t software)
{
    EXPECT_TRUE(machine.writeMsr(cpu, 0xC0010062u, software));
    uint64_t status = 0;
    for (int read = 0; read < 4; ++read)
        EXPECT_TRUE(machine.readMsr(cpu, MSR_C001_0071, status));
    return (status >> CURPSTATE_SHIFT) & 7u;
}

} // namespace

// The counters run at the frequencies the P-states have: Sorn's FID offset of D18F4x15C[30]
// and its divisor table, Pirk's main PLL of D18F3xD4 and its quarter-step divisors.
TEST(FamilyModelFrequency, FollowsTheFamilysFormulaWithTheNodesRegisters)
{
    struct Case
    {
        const char* preset;
        uint32_t boostControl; // D18F4x15C, 0: as the preset has it
        uint64_t fields;
        uint32_t mhz;
    };
    const Case cases[] = {
        {"sorn", 0, 0x20D0, 2900},                   // FID 13, DID 0
        {"sorn", 0x40000007, 0x20D0, 4500},          // FID offset 32
        {"sorn", 0x40000007, 0x6002, 1600},          // P3: FID 0 + 32, divisor 2
        {"sorn", 0, 0x0001, 1066},                   // FID 0, divisor 1.5
        {"sorn", 0, 0x0009, 0},                      // DID 9: no divisor
        {"pirk", 0, 0x3810, 1600},                   // 3200 MHz PLL, DidMsd 1
        {"pirk", 0, 0x0001, 2560},                   // DidLsd 1: divisor 1.25
        {"pirk", 0, 0x01E0, 6},                      // DidMsd 30: divisor 512
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.fields));
        sim::Profile p = sim::Profile::preset(c.preset);
        if (c.boostControl)
            p.setNodePciAll(F4, D18F4x15C, c.boostControl);
        sim::ScopedMachine m(p);
        EXPECT_EQ(pstateModel(*m).frequencyOf(*m, 0, c.fields), c.mhz);
    }
}

// Software P-state n settles on n plus the boosted count of the CPU's own node, and never
// above D18F3xDC[10:8] of that node, boosted states or not.
TEST(FamilyModelRequests, CountTheOwnNodesBoostedStatesAndStopAtPstateMaxVal)
{
    sim::Profile p = sim::Profile::preset("cadi-2node");
    p.setNodePci(1, F4, D18F4x15C, 0x00000007); // node 1: one boosted state
    sim::ScopedMachine m(p);
    EXPECT_EQ((m->peekMsr(8, MSR_C001_0071) >> CURPSTATE_SHIFT) & 7u, 1u);
    EXPECT_EQ(settleOn(*m, 8, 1), 2u);
    EXPECT_EQ(m->peekMsr(8, MSR_C001_0063), 1u);
    EXPECT_EQ(settleOn(*m, 0, 1), 3u);

    m->pokeNode(0, F3, 0xDC, (m->peekNode(0, F3, 0xDC) & ~(7u << 8)) | (1u << 8));
    EXPECT_EQ(settleOn(*m, 0, 0), 1u);
}

// The Vesk machine too: each CPU's request counts the boosted states of its own node and
// stops at that node's D18F3xDC[10:8], also below the boosted states.
TEST(FamilyModelRequests, VeskCountsTheOwnNodesBoostedStatesAndStopsAtPstateMaxVal)
{
    const int NODE1_CPU = 6;  // vesk-2node: six CPUs a node
    struct Case
    {
        const char* what;
        uint32_t node1Boost;  // D18F4x15C of node 1
        unsigned node0Max;    // D18F3xDC[10:8] of node 0
        unsigned node1Max;
        int cpu;
        uint64_t software;
        unsigned hardware;    // where the request settles
    };
    const Case cases[] = {
        {"node 0, boosted", 4, 4, 4, 0, 1, 2},
        {"node 1, not boosted", 0, 4, 4, NODE1_CPU, 1, 1},
        {"node 1's maximum", 0, 4, 1, NODE1_CPU, 3, 1},
        {"node 0's maximum under the boosted state", 4, 0, 4, 0, 2, 0},
        {"node 0's maximum", 4, 2, 4, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Profile p = sim::Profile::preset("vesk-2node");
        p.setNodePci(1, F4, D18F4x15C, c.node1Boost);
        p.setNodePci(0, F3, 0xDC, c.node0Max << 8);
        p.setNodePci(1, F3, 0xDC, c.node1Max << 8);
        sim::ScopedMachine m(p);
        // Every core starts in its node's software P0.
        const unsigned boosted = (c.cpu == 0 ? 4u : c.node1Boost) >> 2 & 1u;
        EXPECT_EQ((m->peekMsr(c.cpu, MSR_C001_0071) >> CURPSTATE_SHIFT) & 7u, boosted);
        EXPECT_EQ(m->peekMsr(c.cpu, MSR_C001_0063), 0u);
        EXPECT_EQ(settleOn(*m, c.cpu, c.software), c.hardware);
        EXPECT_EQ(m->peekMsr(c.cpu, MSR_C001_0063), c.hardware > boosted ? c.hardware - boosted : 0u);
    }
}
