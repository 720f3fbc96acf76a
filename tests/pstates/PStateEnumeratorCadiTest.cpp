#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStateEnumeratorCadi.h"
#include "pstates/PStateEnumeratorException.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef CorePState::CorePStateList BlankList;

// The Cadi and Mure machines with their tables and blank P-states, as the transition engine
// has them; the compute-unit mode is back to per-CPU after every test.
class PStateEnumeratorCadiTest : public ::testing::Test
{
protected:
    ~PStateEnumeratorCadiTest() override { enumerator().resetForTests(); }

    static PStateEnumeratorCadi& enumerator()
    {
        return dynamic_cast<PStateEnumeratorCadi&>(*PStateEnumerator::forFamily(CPUFeatures::Cadi));
    }

    void load(const char* preset)
    {
        system.reset(new VeskTestSystem(sim::Profile::preset(preset)));
        CorePStateTableListFactoryParam param(&system->accessor(), CorePStateTable::Auto, false, false);
        tables.reset(FamilyFactory<TableList, CorePStateTableListFactoryParam>::createForSystem(system->accessor(), param));
        blanks.reset(FamilyFactory<BlankList, SystemAccessor>::createForSystem(system->accessor(), system->accessor()));
        ASSERT_TRUE(tables);
        ASSERT_TRUE(blanks);
    }

    std::unique_ptr<TransitionDomainList> enumerate()
    {
        return std::unique_ptr<TransitionDomainList>(
            PStateEnumerator::enumerateForFamily(CPUFeatures::Cadi, system->topology(), *tables, *blanks));
    }

    static std::vector<int> apicIds(const TransitionDomain& domain)
    {
        std::vector<int> ids;
        for (const auto& pair : domain) {
            EXPECT_EQ(pair.first->cpu()->apicId, pair.second->pstates.front()->cpu()->apicId);
            ids.push_back(pair.first->cpu()->apicId);
        }
        return ids;
    }

    std::unique_ptr<VeskTestSystem> system;
    std::unique_ptr<TableList> tables;
    std::unique_ptr<BlankList> blanks;
};

TEST_F(PStateEnumeratorCadiTest, ServesCadiAndMure)
{
    EXPECT_EQ(PStateEnumerator::forFamily(CPUFeatures::Cadi), PStateEnumerator::forFamily(CPUFeatures::Mure));
    EXPECT_EQ(0, enumerator().computeUnitMode());
}

TEST_F(PStateEnumeratorCadiTest, CoreModeAndComputeUnitMode)
{
    load("cadi");
    std::unique_ptr<TransitionDomainList> cores = enumerate();
    ASSERT_TRUE(cores);
    ASSERT_EQ(1u, cores->size());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), apicIds(cores->front()));

    enumerator().setComputeUnitMode(1);
    std::unique_ptr<TransitionDomainList> units = enumerate();
    ASSERT_TRUE(units);
    ASSERT_EQ(1u, units->size());
    EXPECT_EQ((std::vector<int>{0, 2, 4, 6}), apicIds(units->front()));

    // The mode stays until it is switched back.
    std::unique_ptr<TransitionDomainList> again = enumerate();
    EXPECT_EQ(4u, again->front().size());
    enumerator().setComputeUnitMode(0);
    EXPECT_EQ(8u, enumerate()->front().size());
}

TEST_F(PStateEnumeratorCadiTest, TwoNodesMakeOneDomainInTopologyOrder)
{
    load("cadi-2node");
    std::unique_ptr<TransitionDomainList> cores = enumerate();
    ASSERT_EQ(1u, cores->size());
    std::vector<int> expected;
    for (const CPU* cpu : system->topology().cpus())
        expected.push_back(cpu->apicId);
    EXPECT_EQ(16u, expected.size());
    EXPECT_EQ(expected, apicIds(cores->front()));
    enumerator().setComputeUnitMode(1);
    EXPECT_EQ(8u, enumerate()->front().size());
}

TEST_F(PStateEnumeratorCadiTest, SixtyFourCpusMakeFourDomains)
{
    load("cadi-64");
    std::unique_ptr<TransitionDomainList> cores = enumerate();
    ASSERT_EQ(4u, cores->size());
    for (const TransitionDomain& domain : *cores)
        EXPECT_EQ(16u, domain.size());
    enumerator().setComputeUnitMode(1);
    std::unique_ptr<TransitionDomainList> units = enumerate();
    ASSERT_EQ(4u, units->size());
    for (const TransitionDomain& domain : *units)
        EXPECT_EQ(8u, domain.size());
}

TEST_F(PStateEnumeratorCadiTest, ComputeUnitWithoutATable)
{
    load("cadi-64");
    const ComputeUnit* unit = nullptr;
    for (const Node* node : system->topology().nodes())
        for (const ComputeUnit* candidate : node->computeUnits)
            if (candidate->id == 26)
                unit = candidate;
    ASSERT_NE(nullptr, unit);
    const CorePStateTable* table = tables->tableForCPU(unit->cpus.front());
    for (auto it = tables->begin(); it != tables->end(); ++it) {
        if (*it == table) {
            delete *it;
            tables->erase(it);
            break;
        }
    }
    enumerator().setComputeUnitMode(1);
    try {
        enumerate();
        FAIL() << "no exception";
    } catch (const PStateEnumeratorException& e) {
        EXPECT_STREQ("Could not find PState Table for Compute Unit (computeUnitID) 1ah", e.what());
    }
    enumerator().setComputeUnitMode(0);
    EXPECT_THROW(enumerate(), PStateEnumeratorException);
}

} // namespace
