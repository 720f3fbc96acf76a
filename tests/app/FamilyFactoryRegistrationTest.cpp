// Every family's model products, made through the registries on the family's own preset as the
// program makes them: each is the family's class (or nothing where the family has none), and
// each list holds elements of the family's class. The windows and pages made through the
// registries are built on every preset by their own tests (FamilyWindowTest and the pages').

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsInstances.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/HTC.h"
#include "features/MemoryPState.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "features/MiscFeature.h"
#include "features/NBPState.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStatePrinter.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/MemoryPStateTransitioner.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/RegisterBackup.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

template <class T>
std::string className(const T* object)
{
    if (!object)
        return "";
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(*object).name();
    std::free(demangled);
    return name;
}

// The class of an owned product, "" for none.
template <class Product, class Param>
std::string made(SystemAccessor& accessor, const Param& param)
{
    std::unique_ptr<Product> product(FamilyFactory<Product, Param>::createForSystem(accessor, param));
    return className(product.get());
}

// The class of a process-wide product, which its caller must not delete.
template <class Product, class Param>
std::string shared(SystemAccessor& accessor, const Param& param)
{
    return className(FamilyFactory<Product, Param>::createForSystem(accessor, param));
}

// The class of a list's elements, "" for no list, "mixed" or "empty" where it has no one class.
template <class List, class Param>
std::string madeList(SystemAccessor& accessor, const Param& param)
{
    std::unique_ptr<List> list(FamilyFactory<List, Param>::createForSystem(accessor, param));
    if (!list)
        return "";
    if (list->empty())
        return "empty";
    const std::string first = className(list->front());
    for (const auto* element : *list)
        if (className(element) != first)
            return "mixed";
    return first;
}

// What the registries make on a machine, one entry per product type.
std::vector<std::pair<std::string, std::string>> productsOf(SimulatedPlatform& platform)
{
    SystemAccessor& accessor = platform.accessor();
    typedef std::pair<const PCI*, const Node*> Thermal;
    const Thermal node0(accessor.pci(), platform.topology().nodes().empty() ? nullptr : platform.topology().nodes().front());
    // The boost model is made afresh for this machine and dropped again.
    resetCPUBoostSettingsForTests();
    const std::string boost = shared<CPUBoostSettings>(accessor, CPUBoostSettingsParams{&accessor});
    resetCPUBoostSettingsForTests();
    return {
        {"CorePStateList", madeList<CorePState::CorePStateList>(accessor, accessor)},
        {"CorePStateTableList", madeList<CorePStateTable::CorePStateTableList>(
                                    accessor, CorePStateTableListFactoryParam(&accessor, CorePStateTable::Auto, false, false))},
        {"CorePStateTransitioner", made<CorePStateTransitioner>(accessor, accessor)},
        {"RegisterBackup", made<RegisterBackup>(accessor, accessor)},
        {"PStatePrinter", made<PStatePrinter>(accessor, accessor)},
        {"HTC", made<HTC>(accessor, node0)},
        {"STC", made<STC>(accessor, node0)},
        {"Temperature", made<Temperature>(accessor, node0)},
        {"CPUBoostSettings", boost},
        {"MiscFeature", shared<MiscFeature>(accessor, accessor)},
        {"NBPStateList", madeList<NBPState::NBPStateList>(accessor, accessor)},
        {"NBPStateTableList", madeList<NBPStateTable::NBPStateTableList>(accessor, NBPStateTableListFactoryParam(&accessor, 2))},
        {"NBPStateTransitioner", made<NBPStateTransitioner>(accessor, accessor)},
        {"MemoryPStateList", madeList<MemoryPState::MemoryPStateList>(accessor, accessor)},
        {"MemoryPStateTableList", madeList<MemoryPStateTable::MemoryPStateTableList>(
                                      accessor, MemoryPStateTableListFactoryParam(&accessor, 2))},
        {"MemoryPStateTransitioner", made<MemoryPStateTransitioner>(accessor, accessor)},
    };
}

struct PresetRow
{
    const char* preset;
    // In the order of productsOf: core P-states, core tables, core driver, backup, printer,
    // HTC, STC, temperature, boost model, misc features, NB P-states, NB tables, NB driver,
    // memory P-states, memory tables, memory driver.
    std::vector<std::string> classes;
};

std::ostream& operator<<(std::ostream& out, const PresetRow& row)
{
    return out << row.preset;
}

const std::string NONE;

const PresetRow ROWS[] = {
    {"brix", {"CorePStateBrix", "CorePStateTableBrix", "CorePStateTransitionerBrix", "RegisterBackupBrix",
              "PStatePrinterBrix", NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    {"vesk", {"CorePStateVesk", "CorePStateTableVesk", "CorePStateTransitionerVesk", "RegisterBackupVesk",
              "PStatePrinterVesk", "HTC_Vesk", "STC_Vesk", "Temperature_Vesk", "CPUBoostSettingsVesk", NONE, NONE,
              NONE, NONE, NONE, NONE, NONE}},
    {"taly", {"CorePStateTaly", "CorePStateTableTaly", "CorePStateTransitionerTaly", "RegisterBackupTaly",
              "PStatePrinterTaly", "HTC_Taly", "STC_Taly", "Temperature_Taly", NONE, NONE, NONE, NONE, NONE, NONE,
              NONE, NONE}},
    {"sorn", {"CorePStateSorn", "CorePStateTableSorn", "CorePStateTransitionerSorn", "RegisterBackupSorn",
              "PStatePrinterVesk", "HTC_Sorn", "STC_Sorn", "Temperature_Sorn", "CPUBoostSettingsSorn",
              "MiscFeatureSornPirk", "NBPStateSornPirk", "NBPStateTableSornPirk", "NBPStateTransitionerSornPirk", NONE,
              NONE, NONE}},
    {"pirk", {"CorePStatePirk", "CorePStateTablePirk", "CorePStateTransitionerPirk", "RegisterBackupPirk",
              "PStatePrinterVesk", "HTC_Pirk", "STC_Pirk", "Temperature_Pirk", "CPUBoostSettingsPirk",
              "MiscFeatureSornPirk", "NBPStateSornPirk", "NBPStateTableSornPirk", "NBPStateTransitionerSornPirk", NONE,
              NONE, NONE}},
    {"pirk2", {"CorePStatePirk", "CorePStateTablePirk", "CorePStateTransitionerPirk", "RegisterBackupPirk",
               "PStatePrinterVesk", "HTC_Pirk", "STC_Pirk", "Temperature_Pirk", "CPUBoostSettingsPirk",
               "MiscFeatureSornPirk", "NBPStateSornPirk", "NBPStateTableSornPirk", "NBPStateTransitionerSornPirk",
               NONE, NONE, NONE}},
    {"cadi", {"CorePStateCadi", "CorePStateTableCadi", "CorePStateTransitionerCadi", "RegisterBackupCadi",
              "PStatePrinterVesk", "HTC_Cadi", "STC_Cadi", "Temperature_Cadi", "CPUBoostSettingsCadi",
              "MiscFeatureCadi", "NBPStateCadi", "NBPStateTableCadi", "NBPStateTransitionerCadi", NONE, NONE, NONE}},
    {"mure", {"CorePStateMure", "CorePStateTableMure", "CorePStateTransitionerMure", "RegisterBackupMure",
              "PStatePrinterVesk", "HTC_Cadi", "STC_Cadi", "Temperature_Cadi", NONE, "MiscFeatureMure",
              "NBPStateMure", "NBPStateTableMure", "NBPStateTransitionerMure", "MemoryPStateMure",
              "MemoryPStateTableMure", "MemoryPStateTransitionerMure"}},
};

class FamilyProducts : public ::testing::TestWithParam<PresetRow>
{
};

} // namespace

TEST_P(FamilyProducts, EachIsTheFamilysOwnClass)
{
    SimulatedPlatform platform(GetParam().preset);
    const std::vector<std::pair<std::string, std::string>> products = productsOf(platform);
    ASSERT_EQ(GetParam().classes.size(), products.size());
    for (size_t i = 0; i < products.size(); ++i)
        EXPECT_EQ(GetParam().classes[i], products[i].second) << products[i].first;
}

INSTANTIATE_TEST_SUITE_P(Presets, FamilyProducts, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<PresetRow>& info) { return std::string(info.param.preset); });

// A machine of no known family gets none of them.
TEST(FamilyProducts, AnUnsupportedFamilyGetsNothing)
{
    SimulatedPlatform platform("family6");
    for (const auto& product : productsOf(platform))
        EXPECT_EQ(NONE, product.second) << product.first;
}
