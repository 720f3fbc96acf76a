// The COFVID source of the Sorn and Pirk drivers as access traces on the simulated machine:
// the limit raised before the edge test, the steps by P-state number, the second write for a
// target equal to the current state and the field packing; and the Cadi limit of a target
// on the second node.

#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CorePStateTransitionerBase.h"
#include "transition/CorePStateTransitionerCadi.h"
#include "transition/CorePStateTransitionerPirk.h"
#include "transition/CorePStateTransitionerSorn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t C001_0064 = 0xC0010064u;
constexpr uint32_t C001_0071 = 0xC0010071u;
constexpr int F3 = 3;
constexpr int F4 = 4;
constexpr uint16_t DC = 0xDC;
constexpr uint16_t BOOST_CONTROL = 0x15C;
constexpr unsigned PSTATE_MAX_SHIFT = 8;      // D18F3xDC [10:8]
constexpr uint32_t PSTATE_MAX_MASK = 7;
constexpr unsigned NUMBER_SHIFT = 16;         // C001_0070/C001_0071 [18:16]
constexpr uint64_t SORN_PIRK_FIELDS = 0xFFFF; // [3:0], [8:4], [15:9]
constexpr uint32_t ONE_BOOSTED_STATE = 1u << 2;

std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

Lines writes(const Lines& lines)
{
    Lines result;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(result),
                 [](const std::string& l) { return l.rfind("W ", 0) == 0; });
    return result;
}

std::string request(uint64_t fields, unsigned number)
{
    return "W msr C0010070 = " + hex(fields | (uint64_t(number) << NUMBER_SHIFT));
}

// The preset with one boosted state (Sorn has it; Pirk gets it from D18F4x15C), so that the
// first non-boosted number B is 1.
sim::Profile withOneBoostedState(const std::string& preset)
{
    sim::Profile profile = sim::Profile::preset(QString::fromStdString(preset));
    if (preset == "pirk")
        profile.setNodePciAll(F4, BOOST_CONTROL, ONE_BOOSTED_STATE);
    return profile;
}

std::unique_ptr<CorePStateTransitioner> cofvidDriver(SimSystem& system, const std::string& preset)
{
    if (preset == "sorn")
        return std::unique_ptr<CorePStateTransitioner>(
            new CorePStateTransitionerSorn(&system.accessor(), CorePStateTransitionerBase::COFVID));
    return std::unique_ptr<CorePStateTransitioner>(
        new CorePStateTransitionerPirk(&system.accessor(), CorePStateTransitionerBase::COFVID));
}

// CPU 0's table entry with this hardware index.
CorePState& hardware(SimSystem& system, int index)
{
    for (CorePState* p : system.tables().at(0)->pstates) {
        if (p->hardwareIndex() == index)
            return *p;
    }
    throw std::runtime_error("no such P-state");
}

// The COFVID fields of the P-state with this hardware index, from its P-state MSR.
uint64_t fieldsOf(SimSystem& system, int index)
{
    return system.machine().peekMsr(0, C001_0064 + static_cast<uint32_t>(index)) & SORN_PIRK_FIELDS;
}

void setLimit(SimSystem& system, int node, uint32_t limit)
{
    const uint32_t dc = system.machine().peekNode(node, F3, DC);
    system.machine().pokeNode(node, F3, DC, (dc & ~(PSTATE_MAX_MASK << PSTATE_MAX_SHIFT)) | (limit << PSTATE_MAX_SHIFT));
}

uint32_t limitOf(SimSystem& system, int node)
{
    return (system.machine().peekNode(node, F3, DC) >> PSTATE_MAX_SHIFT) & PSTATE_MAX_MASK;
}

// CPU 0 reports the fields of the state with hardware index `state` under the number `number`.
void runIn(SimSystem& system, int state, unsigned number)
{
    system.machine().pokeMsr(0, C001_0071, fieldsOf(system, state) | (uint64_t(number) << NUMBER_SHIFT));
}

class SornPirkCOFVID : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        m_system.reset(new SimSystem(withOneBoostedState(GetParam())));
        m_driver = cofvidDriver(*m_system, GetParam());
    }
    void TearDown() override
    {
        m_driver.reset();
        m_system.reset();
    }

    std::unique_ptr<SimSystem> m_system;
    std::unique_ptr<CorePStateTransitioner> m_driver;
};

} // namespace

// M = B = 1 is raised to 2 before the edge test; moving up from number 3 needs no edge step,
// and the request carries 2.
TEST_P(SornPirkCOFVID, TheLimitIsRaisedBeforeTheEdgeTest)
{
    SimSystem& system = *m_system;
    setLimit(system, 0, 1);
    runIn(system, 3 - (GetParam() == std::string("pirk")), 3);  // a state below the target
    CorePState& target = hardware(system, 1);                     // P0
    system.machine().clearTrace();
    EXPECT_TRUE(m_driver->transition(target, false));
    const Lines w = writes(system.traceLines());
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].rfind("W pci 3:DC = ", 0), 0u);
    EXPECT_EQ(limitOf(system, 0), 2u);
    EXPECT_EQ(w[1], request(fieldsOf(system, 1), 2));
}

// A target equal to the current state is asked for under the neighbouring number first (the
// next one at the first non-boosted number B, the one before elsewhere), then under its own.
TEST_P(SornPirkCOFVID, AnEqualTargetAtTheFirstNumberStepsUpThenBack)
{
    SimSystem& system = *m_system;
    runIn(system, 1, 1);
    system.machine().clearTrace();
    EXPECT_TRUE(m_driver->transition(hardware(system, 1), false));
    EXPECT_EQ(writes(system.traceLines()), Lines({request(fieldsOf(system, 1), 2), request(fieldsOf(system, 1), 1)}));
}

TEST_P(SornPirkCOFVID, AnEqualTargetElsewhereStepsDownThenBack)
{
    SimSystem& system = *m_system;
    setLimit(system, 0, 4);
    runIn(system, 2, 3);
    system.machine().clearTrace();
    EXPECT_TRUE(m_driver->transition(hardware(system, 2), false));
    EXPECT_EQ(writes(system.traceLines()), Lines({request(fieldsOf(system, 2), 2), request(fieldsOf(system, 2), 3)}));
}

INSTANTIATE_TEST_SUITE_P(Families, SornPirkCOFVID, ::testing::Values("sorn", "pirk"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// DID [3:0], FID [8:4], VID [15:9]: moving down from number 1 by one step.
TEST(SornDriver, TheCOFVIDRequestPacksTheFields)
{
    SimSystem system("sorn");
    CorePStateTransitionerSorn driver(&system.accessor(), CorePStateTransitionerBase::COFVID);
    std::unique_ptr<CorePState> target(hardware(system, 4).clone());
    target->setDid(2);
    target->setFid(0x10);
    target->setVid(0x40);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(*target, false));
    const uint64_t fields = 2u | (0x10u << 4) | (0x40u << 9);
    EXPECT_EQ(writes(system.traceLines()), Lines({request(fields, 2)}));
}

// On the second node of a two-node Cadi, the COFVID limit is that node's D18F3xDC (device
// 19h): read there, raised there when it equals the boosted count, and node 0's is untouched.
TEST(CadiDriver, TheCOFVIDLimitIsTheTargetsNodes)
{
    SimSystem system("cadi-2node");
    constexpr int NODE1_CPU = 8;
    CorePStateTransitionerCadi driver(&system.accessor(), CorePStateTransitionerBase::COFVID);
    const uint32_t node0 = system.machine().peekNode(0, F3, DC);
    setLimit(system, 1, 2);  // M = B = 2: the core in P0 is at the limit
    CorePState* target = nullptr;
    for (CorePState* p : system.tables().at(NODE1_CPU)->pstates) {
        if (p->softwareIndex() == 1)
            target = p;
    }
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->cpu()->node->id, 1);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(*target, false));
    size_t reads = 0;
    size_t raises = 0;
    for (const sim::TraceEntry& e : system.machine().trace()) {
        if (e.space == sim::Space::Pci && e.function == F3 && (e.reg & 0xFFF) == DC) {
            EXPECT_EQ(e.node, 1);
            EXPECT_EQ(e.device, 0x19);
            (e.write ? raises : reads) += 1;
        }
    }
    EXPECT_GE(reads, 1u);
    EXPECT_EQ(raises, 1u);
    EXPECT_EQ(limitOf(system, 1), 3u);
    EXPECT_EQ(system.machine().peekNode(0, F3, DC), node0);
}
