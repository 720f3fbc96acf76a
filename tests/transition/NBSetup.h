/*
 * Gives the NB tests working controllers on a simulated machine from one constructor call. build()
 * runs once and in a fixed order, each step using what earlier ones made. If the family lacks a
 * part or the enumerator refuses the tables, it returns early, leaving the later pointers null and
 * the controllers empty. The object holds all that its controllers point to, so it must outlive
 * their use.
 */
#ifndef VANTREL_TESTS_TRANSITION_NBSETUP_H
#define VANTREL_TESTS_TRANSITION_NBSETUP_H

// The NB part of a simulated machine built as the transition engine builds it: driver, blank
// states, tables in a mode, the pairs of the family's enumerator, the ordered set and one
// controller per pair.

#include "app/FamilyFactory.h"
#include "app/SystemFamily.h"
#include "features/NBPState.h"
#include "features/NBPStateEnumerator.h"
#include "features/NBPStateEnumeratorException.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/NBPStateOrderedSet.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/NodeNBTransitioner.h"

#include <memory>
#include <vector>

namespace nbtest {

class NBSetup
{
public:
    explicit NBSetup(const sim::Profile& profile, int mode = 0) : platform(profile) { build(mode); }
    explicit NBSetup(const QString& preset, int mode = 0) : platform(preset) { build(mode); }

    ~NBSetup()
    {
        // Threads stop before what they use goes.
        controllers.clear();
    }

    // at() throws std::out_of_range when build() returned early and made no controllers.
    NodeNBTransitioner& controller(int node) { return *controllers.at(node); }
    // Needs pairs to be set, which is not so after an early return from build().
    NBPStateTable& table(int node) { return *pairs->at(node).second; }

    // Declared first and so destroyed last, since the parts below are built on its accessor.
    SimulatedPlatform platform;
    std::unique_ptr<NBPStateTransitioner> driver;
    std::unique_ptr<NBPState::NBPStateList> blanks;
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables;
    std::unique_ptr<NBPStateEnumerator::NBPStatePairList> pairs;
    std::unique_ptr<NBPStateOrderedSet> orderedSet;
    std::vector<std::unique_ptr<NodeNBTransitioner>> controllers;

private:
    void build(int mode)
    {
        SystemAccessor& accessor = platform.accessor();
        driver.reset(FamilyFactory<NBPStateTransitioner, SystemAccessor>::createForSystem(accessor, accessor));
        blanks.reset(FamilyFactory<NBPState::NBPStateList, SystemAccessor>::createForSystem(accessor, accessor));
        tables.reset(FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
            accessor, NBPStateTableListFactoryParam(&accessor, mode)));
        if (!driver || !blanks || !tables)
            return;
        try {
            pairs.reset(NBPStateEnumerator::enumerateForFamily(systemFamily(accessor), accessor.topology(),
                                                               tables.get(), blanks.get()));
        } catch (const NBPStateEnumeratorException&) {
            return; // the tests that expect it enumerate again
        }
        if (!pairs)
            return;
        // One set over the tables of all nodes, shared by the controllers.
        orderedSet.reset(new NBPStateOrderedSet(*tables, 0));
        for (auto& pair : *pairs) {
            controllers.emplace_back(new NodeNBTransitioner(driver.get()));
            // The pair holds a node's blank state first and its table second; the driver is common
            // to all nodes.
            controllers.back()->init(pair.first, pair.second, orderedSet.get());
        }
    }
};

} // namespace nbtest

#endif
