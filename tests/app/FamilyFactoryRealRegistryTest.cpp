// What the program's own registries can make, per family value. Every product type that is
// made through the family factory registry has one row; a family that gains a factory, or a
// factory dropped by the linker, shows up here.

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/MemoryPState.h"
#include "features/MemoryPStateEnumerator.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "features/MemoryPStateTransitioner.h"
#include "features/MiscFeature.h"
#include "features/NBPState.h"
#include "features/NBPStateEnumerator.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "features/NBPStateTransitioner.h"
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
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStatePrinter.h"
#include "transition/CorePStateTransitioner.h"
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
typedef std::array<std::string, 10> Expected;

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

struct Row {
    std::string product;
    std::function<std::string(F::Family)> registered;
    Expected expected;
};

template <class Product, class Param>
Row factoryRow(const std::string& product, const Expected& expected)
{
    return {product,
            [](F::Family family) { return className(FamilyFactory<Product, Param>::factoryFor(family)); },
            expected};
}

template <class Base>
Row enumeratorRow(const std::string& product, const Expected& expected)
{
    return {product, [](F::Family family) { return className(Base::forFamily(family)); }, expected};
}

Expected only(F::Family family, const std::string& name)
{
    Expected expected;
    for (std::size_t i = 0; i < families.size(); ++i)
        if (families[i] == family)
            expected[i] = name;
    return expected;
}

std::vector<Row> rows()
{
    const std::string vesk = "PStatePrinterFactoryVesk";
    const std::string veskEnumerator = "PStateEnumeratorVesk";
    const std::string sornPirk = "MiscFeatureFactorySornPirk";
    return {
        factoryRow<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>(
            "AppController", only(F::Vesk, "AppControllerFactoryVesk")),
        factoryRow<CorePStateTransitioner, SystemAccessor>(
            "CorePStateTransitioner", only(F::Vesk, "CorePStateTransitionerFactoryVesk")),
        factoryRow<RegisterBackup, SystemAccessor>("RegisterBackup",
                                                   only(F::Vesk, "RegisterBackupFactoryVesk")),
        factoryRow<CorePState::CorePStateList, SystemAccessor>(
            "CorePStateList", only(F::Vesk, "CorePStateListFactoryVesk")),
        factoryRow<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>(
            "CorePStateTableList", only(F::Vesk, "CorePStateTableListFactoryVesk")),
        factoryRow<PStatePrinter, SystemAccessor>(
            "PStatePrinter", {"", "", "", vesk, "", vesk, vesk, vesk, vesk, vesk}),
        factoryRow<MiscFeature, SystemAccessor>(
            "MiscFeature", {"", "", "", "", "", sornPirk, sornPirk, "MiscFeatureFactoryCadi",
                            "MiscFeatureFactoryMure", sornPirk}),
        enumeratorRow<PStateEnumerator>("PStateEnumerator",
                                        {"", "", "", veskEnumerator, "", veskEnumerator,
                                         veskEnumerator, "", "", veskEnumerator}),
        // Not built yet for any family: every lookup yields nothing.
        factoryRow<CPUInfoController, CPUInfoFactoryParam>("CPUInfoController", Expected()),
        factoryRow<CPUBoostSettings, CPUBoostSettingsParams>("CPUBoostSettings", Expected()),
        factoryRow<AuxiliaryRow, AuxiliaryRowFactoryParams>("AuxiliaryRow", Expected()),
        factoryRow<NBPStateTransitioner, SystemAccessor>("NBPStateTransitioner", Expected()),
        factoryRow<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>(
            "NBPStateTableList", Expected()),
        factoryRow<MemoryPStateTransitioner, SystemAccessor>("MemoryPStateTransitioner", Expected()),
        factoryRow<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>(
            "MemoryPStateTableList", Expected()),
        enumeratorRow<NBPStateEnumerator>("NBPStateEnumerator", Expected()),
        factoryRow<PerCPUBoostConfigController, PerCPUBoostConfigParam>("PerCPUBoostConfigController",
                                                                        Expected()),
        factoryRow<NodeBoostConfigController, NodeBoostConfigParam>("NodeBoostConfigController", Expected()),
        factoryRow<TransitionSettingsController, TransitionSettingsParams>("TransitionSettingsController",
                                                                           Expected()),
        factoryRow<PStateConfigController, PStateConfigParam>("PStateConfigController", Expected()),
        factoryRow<NBPStateConfigController, NBPStateConfigParam>("NBPStateConfigController", Expected()),
        enumeratorRow<MemoryPStateEnumerator>("MemoryPStateEnumerator", Expected()),
    };
}

} // namespace

TEST(FamilyFactoryRealRegistry, EveryProductIsMadeByTheListedFactories)
{
    for (const Row& row : rows())
        for (std::size_t i = 0; i < families.size(); ++i)
            EXPECT_EQ(row.registered(families[i]), row.expected[i])
                << row.product << " for family value " << static_cast<int>(families[i]);
}
