// What the program's own registries can make, per family value. Every product type that is
// made through the family factory registry has one row; a family that gains a factory, or a
// factory dropped by the linker, shows up here.

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/HTC.h"
#include "features/MemoryPState.h"
#include "features/MemoryPStateEnumerator.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "features/MiscFeature.h"
#include "features/NBPState.h"
#include "features/NBPStateEnumerator.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "highlevel/ui/editors/NBPStateConfigController.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/AuxiliaryRow.h"
#include "highlevel/ui/mainwindow/AuxiliaryRowFactoryParams.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigParam.h"
#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStatePrinter.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/MemoryPStateTransitioner.h"
#include "transition/NBPStateTransitioner.h"
#include "transition/RegisterBackup.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using F = CPUFeatures;

// Columns: Unknown, Family6, Brix, Vesk, Taly, Sorn, Pirk, Cadi, Mure, Pirk2.
const std::array<F::Family, 10> families = {F::UnknownFamily, F::Family6, F::Brix, F::Vesk,
                                            F::Taly,          F::Sorn,    F::Pirk, F::Cadi,
                                            F::Mure,          F::Pirk2};
// One class name per column, in the order of the families array, with an empty string where no
// factory is expected. The two arrays are matched by position, so they must have the same length,
// and a new family needs its column in both.
typedef std::array<std::string, 10> Expected;

// Names the object's dynamic type, so a factory held through a base pointer reports its concrete
// class. That needs T to be polymorphic; for other types typeid would give T itself. The text is
// the full demangled name, so a class inside a namespace would carry its qualifier and the
// expected strings would need it too.
template <class T>
std::string className(const T* object)
{
    // A family without a factory gives a null pointer. It must be handled before typeid, which
    // throws std::bad_typeid for a dereferenced null pointer, and the empty text is what the
    // tables use for "none".
    if (!object)
        return "";
    int status = 0;
    // With no buffer passed in, the function allocates one with malloc, and the caller owns it. On
    // failure it returns null and a nonzero status.
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type name is used, so a mismatch still shows something that
    // identifies the class. The string takes its own copy, which is why the buffer can be released
    // right after.
    std::string name = status == 0 ? demangled : typeid(*object).name();
    // The buffer comes from malloc, so it takes free() and not delete. After a failed demangling
    // the pointer is null, which free() accepts.
    std::free(demangled);
    return name;
}

// Hides the product and parameter types behind a std::function, so that rows for unrelated
// templates fit into one vector and a single loop can check them.
struct Row {
    std::string product;
    // Maps a family to the name of the class registered for it, or to empty text. The lookup
    // happens on each call, not when the row is built.
    std::function<std::string(F::Family)> registered;
    Expected expected;
};

// Product and Param together select the registry, so both must match the pair the factories were
// registered with. They can't be deduced from the arguments and have to be spelled out at each
// call. The product text serves just as a label in failure messages.
template <class Product, class Param>
Row factoryRow(const std::string& product, const Expected& expected)
{
    return {product,
            [](F::Family family) { return className(FamilyFactory<Product, Param>::factoryFor(family)); },
            expected};
}

// Counterpart of factoryRow() for types that hand out an object through their own static
// forFamily() instead of a FamilyFactory. A null result again turns into empty text, so both kinds
// of row are compared the same way.
template <class Base>
Row enumeratorRow(const std::string& product, const Expected& expected)
{
    return {product, [](F::Family family) { return className(Base::forFamily(family)); }, expected};
}

// Builds the columns for a product that a single family supports. The position is found by
// searching families, so the numeric value of the enumerator does not matter: F::Vesk lands in
// column 3 and F::Mure in column 8. A family that is not in the array would leave each column
// empty.
Expected only(F::Family family, const std::string& name)
{
    // The strings construct themselves empty, so columns that are not assigned below already mean
    // "no factory".
    Expected expected;
    for (std::size_t i = 0; i < families.size(); ++i)
        if (families[i] == family)
            expected[i] = name;
    return expected;
}

// The thermal views: a factory per family from Vesk on, nothing for Brix.
template <class Product>
Row thermalRow(const std::string& product)
{
    // The class names follow a fixed pattern, so for "HTC" the prefix is "HTCFactory_" and the
    // Vesk column expects "HTCFactory_Vesk". Here the product text is therefore more than a label:
    // changing it changes the expected names.
    const std::string prefix = product + "Factory_";
    const std::string pirk = prefix + "Pirk";
    const std::string cadi = prefix + "Cadi";
    // The last two columns reuse earlier names: Mure is served by the Cadi factory and Pirk2 by
    // the Pirk one. The parameter pair is the same for each thermal product, so callers give just
    // the product type.
    return factoryRow<Product, std::pair<const PCI*, const Node*>>(
        product, {"", "", "", prefix + "Vesk", prefix + "Taly", prefix + "Sorn", pirk, cadi, cadi, pirk});
}

// The table of expectations. Within a row the position alone says which family a name belongs to:
// leaving out a middle entry shifts the later names one family to the left, and leaving out the
// last one compiles and reads as "no factory". Unknown and Family6 are empty in each row, and
// Pirk2 has no class of its own: where it is supported, it shares the one listed for Pirk.
std::vector<Row> rows()
{
    // Used for Vesk and for the families from Sorn on; Brix and Taly have printers of their own.
    const std::string vesk = "PStatePrinterFactoryVesk";
    // Shared by Vesk, Sorn, Pirk and Pirk2. Cadi and Mure share the Cadi enumerator instead, so
    // the grouping differs from the printer's.
    const std::string veskEnumerator = "PStateEnumeratorVesk";
    const std::string sornPirk = "MiscFeatureFactorySornPirk";
    // The NB rows start at Sorn, and one class covers Sorn, Pirk and Pirk2. Cadi and Mure each
    // have their own list, table and transitioner factory.
    const std::string nbList = "NBPStateListFactorySornPirk";
    const std::string nbTables = "NBPStateTableListFactorySornPirk";
    const std::string nbDriver = "NBPStateTransitionerFactorySornPirk";
    const std::string nbSorn = "NBPStateEnumeratorSorn";
    // Expected for both Cadi and Mure: the NB enumerators have no separate Mure class, unlike the
    // NB factories above.
    const std::string nbCadi = "NBPStateEnumeratorCadi";
    // The gaps are expectations too. Taly and Mure have no CPUBoostSettings, while Pirk2 has that
    // but neither of the two boost controllers nor a CPUInfoController. Mure also lacks a
    // TransitionSettingsController. Filling such a column by analogy with its neighbours would
    // make the test fail until a factory is registered for it.
    return {
        factoryRow<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>(
            "AppController",
            {"", "", "AppControllerFactoryBrix", "AppControllerFactoryVesk", "AppControllerFactoryTaly",
             "AppControllerFactorySorn", "AppControllerFactoryPirk", "AppControllerFactoryCadi",
             "AppControllerFactoryMure", "AppControllerFactoryPirk"}),
        factoryRow<CorePStateTransitioner, SystemAccessor>(
            "CorePStateTransitioner",
            {"", "", "CorePStateTransitionerFactoryBrix", "CorePStateTransitionerFactoryVesk",
             "CorePStateTransitionerFactoryTaly", "CorePStateTransitionerFactorySorn",
             "CorePStateTransitionerFactoryPirk", "CorePStateTransitionerFactoryCadi",
             "CorePStateTransitionerFactoryMure", "CorePStateTransitionerFactoryPirk"}),
        factoryRow<RegisterBackup, SystemAccessor>(
            "RegisterBackup", {"", "", "RegisterBackupFactoryBrix", "RegisterBackupFactoryVesk",
                               "RegisterBackupFactoryTaly", "RegisterBackupFactorySorn", "RegisterBackupFactoryPirk",
                               "RegisterBackupFactoryCadi", "RegisterBackupFactoryMure", "RegisterBackupFactoryPirk"}),
        factoryRow<CorePState::CorePStateList, SystemAccessor>(
            "CorePStateList", {"", "", "CorePStateListFactoryBrix", "CorePStateListFactoryVesk",
                               "CorePStateListFactoryTaly", "CorePStateListFactorySorn",
                               "CorePStateListFactoryPirk", "CorePStateListFactoryCadi",
                               "CorePStateListFactoryMure", "CorePStateListFactoryPirk"}),
        factoryRow<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>(
            "CorePStateTableList",
            {"", "", "CorePStateTableListFactoryBrix", "CorePStateTableListFactoryVesk",
             "CorePStateTableListFactoryTaly", "CorePStateTableListFactorySorn",
             "CorePStateTableListFactoryPirk", "CorePStateTableListFactoryCadi",
             "CorePStateTableListFactoryMure", "CorePStateTableListFactoryPirk"}),
        factoryRow<PStatePrinter, SystemAccessor>(
            "PStatePrinter", {"", "", "PStatePrinterFactoryBrix", vesk, "PStatePrinterFactoryTaly",
                              vesk, vesk, vesk, vesk, vesk}),
        factoryRow<MiscFeature, SystemAccessor>(
            "MiscFeature", {"", "", "", "", "", sornPirk, sornPirk, "MiscFeatureFactoryCadi",
                            "MiscFeatureFactoryMure", sornPirk}),
        thermalRow<HTC>("HTC"),
        thermalRow<STC>("STC"),
        thermalRow<Temperature>("Temperature"),
        factoryRow<CPUBoostSettings, CPUBoostSettingsParams>(
            "CPUBoostSettings", {"", "", "", "CPUBoostSettingsFactoryVesk", "", "CPUBoostSettingsFactorySorn",
                                 "CPUBoostSettingsFactoryPirk", "CPUBoostSettingsFactoryCadi", "",
                                 "CPUBoostSettingsFactoryPirk"}),
        factoryRow<PerCPUBoostConfigController, PerCPUBoostConfigParam>(
            "PerCPUBoostConfigController", {"", "", "", "PerCPUBoostConfigFactoryVesk", "",
                                            "PerCPUBoostConfigFactorySorn", "PerCPUBoostConfigFactoryPirk",
                                            "PerCPUBoostConfigFactoryCadi", "", ""}),
        factoryRow<NodeBoostConfigController, NodeBoostConfigParam>(
            "NodeBoostConfigController", {"", "", "", "NodeBoostConfigFactoryVesk", "", "NodeBoostConfigFactorySorn",
                                          "NodeBoostConfigFactoryPirk", "NodeBoostConfigFactoryCadi", "", ""}),
        factoryRow<AuxiliaryRow, AuxiliaryRowFactoryParams>("AuxiliaryRow",
                                                           only(F::Vesk, "AuxiliaryRowFactoryVesk")),
        enumeratorRow<PStateEnumerator>("PStateEnumerator",
                                        {"", "", "PStateEnumeratorBrix", veskEnumerator,
                                         "PStateEnumeratorTaly", veskEnumerator,
                                         veskEnumerator, "PStateEnumeratorCadi",
                                         "PStateEnumeratorCadi", veskEnumerator}),
        factoryRow<NBPState::NBPStateList, SystemAccessor>(
            "NBPStateList", {"", "", "", "", "", nbList, nbList, "NBPStateListFactoryCadi",
                             "NBPStateListFactoryMure", nbList}),
        factoryRow<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>(
            "NBPStateTableList", {"", "", "", "", "", nbTables, nbTables, "NBPStateTableListFactoryCadi",
                                  "NBPStateTableListFactoryMure", nbTables}),
        factoryRow<NBPStateTransitioner, SystemAccessor>(
            "NBPStateTransitioner", {"", "", "", "", "", nbDriver, nbDriver, "NBPStateTransitionerFactoryCadi",
                                     "NBPStateTransitionerFactoryMure", nbDriver}),
        enumeratorRow<NBPStateEnumerator>("NBPStateEnumerator",
                                          {"", "", "", "", "", nbSorn, nbSorn, nbCadi, nbCadi, nbSorn}),
        factoryRow<MemoryPStateTransitioner, SystemAccessor>(
            "MemoryPStateTransitioner", only(F::Mure, "MemoryPStateTransitionerFactoryMure")),
        factoryRow<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>(
            "MemoryPStateTableList", only(F::Mure, "MemoryPStateTableListFactoryMure")),
        factoryRow<MemoryPState::MemoryPStateList, SystemAccessor>(
            "MemoryPStateList", only(F::Mure, "MemoryPStateListFactoryMure")),
        enumeratorRow<MemoryPStateEnumerator>("MemoryPStateEnumerator", only(F::Mure, "MemoryPStateEnumeratorMure")),
        factoryRow<CPUInfoController, CPUInfoFactoryParam>(
            "CPUInfoController",
            {"", "", "CPUInfoFactoryBrix", "CPUInfoFactoryVesk", "CPUInfoFactoryTaly",
             "CPUInfoFactorySorn", "CPUInfoFactoryPirk", "CPUInfoFactoryCadi",
             "CPUInfoFactoryMure", ""}),
        factoryRow<TransitionSettingsController, TransitionSettingsParams>(
            "TransitionSettingsController",
            {"", "", "TransitionSettingsFactoryBrix", "TransitionSettingsFactoryVesk",
             "TransitionSettingsFactoryTaly",
             "TransitionSettingsFactorySorn", "TransitionSettingsFactoryPirk", "TransitionSettingsFactoryCadi", "",
             "TransitionSettingsFactoryPirk"}),
        factoryRow<PStateConfigController, PStateConfigParam>(
            "PStateConfigController", {"", "", "PStateConfigFactoryBrix", "PStateConfigFactoryVesk",
                                       "PStateConfigFactoryTaly", "PStateConfigFactorySorn",
                                       "PStateConfigFactoryPirk", "PStateConfigFactoryCadi",
                                       "PStateConfigFactoryMure", "PStateConfigFactoryPirk"}),
        factoryRow<NBPStateConfigController, NBPStateConfigParam>(
            "NBPStateConfigController", {"", "", "", "", "", "NBPStateConfigFactorySorn",
                                         "NBPStateConfigFactorySorn", "NBPStateConfigFactoryCadi",
                                         "NBPStateConfigFactoryMure", "NBPStateConfigFactorySorn"}),
    };
}

} // namespace

// Checks both directions: a named column fails if its factory is missing or of another class, and
// an empty column fails if a factory has appeared.
TEST(FamilyFactoryRealRegistry, EveryProductIsMadeByTheListedFactories)
{
    // EXPECT_EQ does not stop at the first mismatch, so one run lists each wrong pair of product
    // and family. The family is printed as its enumerator's number, which need not equal the
    // column index.
    for (const Row& row : rows())
        for (std::size_t i = 0; i < families.size(); ++i)
            EXPECT_EQ(row.registered(families[i]), row.expected[i])
                << row.product << " for family value " << static_cast<int>(families[i]);
}
