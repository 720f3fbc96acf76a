#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStateEnumeratorException.h"
#include "tests/pstates/BrixTestProfiles.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef CorePState::CorePStateList BlankList;

struct Lists {
    std::unique_ptr<TableList> tables;
    std::unique_ptr<BlankList> blanks;
};

Lists lists(VeskTestSystem& system)
{
    CorePStateTableListFactoryParam param(&system.accessor(), CorePStateTable::Auto, false, false);
    Lists made;
    made.tables.reset(FamilyFactory<TableList, CorePStateTableListFactoryParam>::createForSystem(
        system.accessor(), param));
    made.blanks.reset(FamilyFactory<BlankList, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    return made;
}

std::unique_ptr<TransitionDomainList> enumerate(CPUFeatures::Family family, VeskTestSystem& system,
                                                const Lists& made)
{
    return std::unique_ptr<TransitionDomainList>(
        PStateEnumerator::enumerateForFamily(family, system.topology(), *made.tables, *made.blanks));
}

TEST(PStateEnumeratorTaly, OneDomainPerNodePlacedByCoreId)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    Lists made = lists(system);
    ASSERT_TRUE(made.tables && made.blanks);
    // Placement follows the CPUs, not the list order.
    std::swap((*made.tables)[0], (*made.tables)[1]);
    std::unique_ptr<TransitionDomainList> domains = enumerate(CPUFeatures::Taly, system, made);
    ASSERT_TRUE(domains);
    ASSERT_EQ(1u, domains->size());
    ASSERT_EQ(2u, domains->front().size());
    for (int core = 0; core < 2; ++core) {
        EXPECT_EQ((*made.blanks)[core], domains->front()[core].first);
        EXPECT_EQ(made.tables->tableForCPU(system.cpu(core)), domains->front()[core].second);
    }
}

TEST(PStateEnumeratorTaly, MissingTablesLeaveNullMembers)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    Lists made = lists(system);
    delete made.tables->back();
    made.tables->pop_back();
    // A table without P-states is skipped, never dereferenced.
    CorePStateTableTaly* empty = new CorePStateTableTaly(system.accessor(), system.cpu(1),
                                                         CorePStateTable::Msr, false);
    for (CorePState* pstate : empty->pstates)
        delete pstate;
    empty->pstates.clear();
    made.tables->push_back(empty);
    std::unique_ptr<TransitionDomainList> domains;
    ASSERT_NO_THROW(domains = enumerate(CPUFeatures::Taly, system, made));
    ASSERT_TRUE(domains);
    ASSERT_EQ(2u, domains->front().size());
    EXPECT_NE(nullptr, domains->front()[1].first);
    EXPECT_EQ(nullptr, domains->front()[1].second);
    EXPECT_NE(nullptr, domains->front()[0].second);
}

TEST(PStateEnumeratorTaly, OutOfRangeCoreIdIsSkipped)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    Lists made = lists(system);
    CPU stray;
    stray.apicId = 7;
    stray.coreId = 5;
    stray.node = system.topology().nodes().front();
    BlankList blanks;
    blanks.push_back(new CorePStateTaly(system.accessor(), &stray));
    std::unique_ptr<TransitionDomainList> domains(
        PStateEnumerator::enumerateForFamily(CPUFeatures::Taly, system.topology(), *made.tables, blanks));
    ASSERT_TRUE(domains);
    EXPECT_EQ(nullptr, domains->front()[0].first);
    EXPECT_EQ(nullptr, domains->front()[1].first);
}

TEST(PStateEnumeratorBrix, OneSinglePairDomainPerNode)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    Lists made = lists(system);
    ASSERT_EQ(2u, made.blanks->size());
    std::unique_ptr<TransitionDomainList> domains = enumerate(CPUFeatures::Brix, system, made);
    ASSERT_TRUE(domains);
    ASSERT_EQ(1u, domains->size());
    ASSERT_EQ(1u, domains->front().size());
    EXPECT_EQ((*made.blanks)[0], domains->front()[0].first);
    EXPECT_EQ((*made.tables)[0], domains->front()[0].second);
}

TEST(PStateEnumeratorBrix, EmptyTablesNeverMatch)
{
    VeskTestSystem system(brixtest::withLimits(sim::Profile::preset("brix"), 0));
    Lists made = lists(system);
    ASSERT_TRUE(made.tables);
    ASSERT_TRUE(made.tables->front()->pstates.empty());
    try {
        enumerate(CPUFeatures::Brix, system, made);
        FAIL() << "a node without a table got a domain";
    } catch (const PStateEnumeratorException& e) {
        EXPECT_STREQ("Could not find PState Table for Node 0", e.what());
    }
}

TEST(PStateEnumeratorBrix, OtherClassesNeverMatch)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    Lists made = lists(system);
    BlankList talyBlanks;
    talyBlanks.push_back(new CorePStateTaly(system.accessor(), system.cpu(0)));
    EXPECT_THROW(PStateEnumerator::enumerateForFamily(CPUFeatures::Brix, system.topology(),
                                                      *made.tables, talyBlanks),
                 PStateEnumeratorException);
}

} // namespace
