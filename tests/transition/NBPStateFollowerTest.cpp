/*
 * Drives the NB follower through a real controller down to a fake driver that keeps one P-state in
 * memory. The fixture links the three for node 0 with a threshold of 2, and follow() is then given
 * an index: below 2 it asks for NBP0, otherwise for NBP1. The tests judge the result by the
 * driver's state and its count of transitions.
 */
#include "features/NBPState.h"
#include "features/NBPStateTable.h"
#include "transition/NBPStateFollower.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/NodeNBTransitioner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// NB P-states of one node, told apart by index (NBP0 the faster).
class FakeNBPState : public NBPState
{
public:
    FakeNBPState(uint8_t index, uint32_t mhz) : m_index(index), m_mhz(mhz) {}
    FakeNBPState* clone() const override { return new FakeNBPState(*this); }
    std::string name() const override { return "NBP" + std::to_string(m_index); }
    uint32_t frequency() const override { return m_mhz; }
    double voltage() const override { return 1.0 + m_mhz / 10000.0; }
    // Frequency alone decides equality and order, so two states of one table need different MHz
    // values to be told apart.
    bool operator==(const PState& other) const override { return other.frequency() == m_mhz; }
    bool operator<(const PState& other) const override { return m_mhz < other.frequency(); }
    uint8_t index() const override { return m_index; }
    const Node* node() const override { return nullptr; }
    void become(const FakeNBPState& other) { m_index = other.m_index; m_mhz = other.m_mhz; }

private:
    uint8_t m_index;
    uint32_t m_mhz;
};

class FakeNBTable : public NBPStateTable
{
public:
    bool apply() override { return true; }
};

class FakeNBDriver : public NBPStateTransitioner
{
public:
    bool transition(const PState& target, bool) override
    {
        // The cast throws std::bad_cast for a target of another state class.
        current.become(dynamic_cast<const FakeNBPState&>(target));
        ++transitions;
        return true;
    }
    bool readCurrent(PState& holder) override
    {
        // A failed read leaves the holder as it was.
        if (!readable)
            return false;
        dynamic_cast<FakeNBPState&>(holder).become(current);
        return true;
    }
    void refresh() override {}

    FakeNBPState current{0, 2000};
    int transitions = 0;
    bool readable = true;
};

class Follower : public ::testing::Test
{
protected:
    Follower()
    {
        table = new FakeNBTable;
        table->push_back(new FakeNBPState(0, 2000));
        table->push_back(new FakeNBPState(1, 1600));
        tables.push_back(table);
        set.reset(new NBPStateOrderedSet(tables, 0));
        controller.reset(new NodeNBTransitioner(&driver));
        controller->init(&holder, table, set.get());
        follower.setThreshold(0, 2);
        follower.setController(0, controller.get());
    }

    NBPStateTable::NBPStateTableList tables;
    FakeNBTable* table;
    std::unique_ptr<NBPStateOrderedSet> set;
    FakeNBDriver driver;
    // Starts with values that match no table entry, so a match can only come from a read.
    FakeNBPState holder{255, 0};
    // Declared after the driver, the holder and the set, so it is destroyed before what it points
    // to.
    std::unique_ptr<NodeNBTransitioner> controller;
    NBPStateFollower follower;
};

} // namespace

TEST_F(Follower, RaisesWhenSomeCoreWentBelowTheThresholdAndLowersOtherwise)
{
    controller->transitionTo((*table)[1]);  // the NB runs in NBP1
    follower.follow(0, 1);
    EXPECT_EQ(driver.current.index(), 0);
    follower.follow(0, 1);  // already raised: left alone
    EXPECT_EQ(driver.transitions, 2);
    // 2 is not below the threshold, so this is the third transition; the 5 after it wants NBP1
    // again and adds none.
    follower.follow(0, 2);
    EXPECT_EQ(driver.current.index(), 1);
    follower.follow(0, 5);
    EXPECT_EQ(driver.transitions, 3);
}

TEST_F(Follower, DoesNothingWithoutControllerOrReadableState)
{
    follower.follow(1, 0);
    driver.readable = false;
    // The driver is in NBP0 and 5 would lower it, so only the failed read keeps the count at 0.
    follower.follow(0, 5);
    EXPECT_EQ(driver.transitions, 0);
}
