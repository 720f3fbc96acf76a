// Which factory every registry holds for every family value. Each row names a product
// type and, for the family values -1 to 8, the class registered for it ("" for none).
// The rows below use stand-in products registered like the real ones, so the rules
// about shared registrations (Pirk2 served by Pirk and SornPirk classes, Mure by the
// Cadi thermal classes, nothing for Family6 and UnknownFamily) are checked on their own;
// each real product type adds its row with its real factories.

#include "app/EnumeratorRegistry.h"
#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

const std::array<CPUFeatures::Family, 10> FAMILY_VALUES = {
    CPUFeatures::UnknownFamily, CPUFeatures::Family6, CPUFeatures::Brix, CPUFeatures::Vesk,
    CPUFeatures::Taly, CPUFeatures::Sorn, CPUFeatures::Pirk, CPUFeatures::Cadi,
    CPUFeatures::Mure, CPUFeatures::Pirk2};

// The unqualified class name of a registered object, "" for none.
template <class T>
std::string className(const T* object)
{
    if (!object)
        return "";
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(*object).name();
    std::free(demangled);
    const std::string::size_type colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

struct Row {
    std::string product;
    std::function<std::string(CPUFeatures::Family)> registered;
    std::array<std::string, 10> expected;  // in the order of FAMILY_VALUES
};

template <class Product, class Param>
Row factoryRow(std::string product, std::array<std::string, 10> expected)
{
    return {std::move(product),
            [](CPUFeatures::Family family) {
                return className(FamilyFactory<Product, Param>::factoryFor(family));
            },
            std::move(expected)};
}

template <class Base>
Row enumeratorRow(std::string product, std::array<std::string, 10> expected)
{
    return {std::move(product),
            [](CPUFeatures::Family family) { return className(Base::forFamily(family)); },
            std::move(expected)};
}

// Stand-in products and their factories, registered statically as the real ones are.
struct StandInParam {};

#define STAND_IN_FACTORY(Product, Name, ...)                                              \
    class Name : public FamilyFactory<Product, StandInParam>                              \
    {                                                                                     \
    public:                                                                               \
        Name()                                                                            \
        {                                                                                 \
            for (CPUFeatures::Family family : {__VA_ARGS__})                              \
                registerFor(family);                                                      \
        }                                                                                 \
        Product* create(const StandInParam&) override { return new Product; }            \
    };                                                                                    \
    Name the##Name;

using F = CPUFeatures;

struct StandInAppController {};
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryBrix, F::Brix)
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryVesk, F::Vesk)
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryTaly, F::Taly)
STAND_IN_FACTORY(StandInAppController, AppControllerFactorySorn, F::Sorn)
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryPirk, F::Pirk, F::Pirk2)
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryCadi, F::Cadi)
STAND_IN_FACTORY(StandInAppController, AppControllerFactoryMure, F::Mure)

struct StandInCPUInfoController {};
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryBrix, F::Brix)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryVesk, F::Vesk)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryTaly, F::Taly)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactorySorn, F::Sorn)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryPirk, F::Pirk)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryCadi, F::Cadi)
STAND_IN_FACTORY(StandInCPUInfoController, CPUInfoFactoryMure, F::Mure)

// Both boost pages: Vesk, Sorn, Pirk and Cadi, nothing for Pirk2.
struct StandInPerCPUBoostConfigController {};
STAND_IN_FACTORY(StandInPerCPUBoostConfigController, PerCPUBoostConfigFactoryVesk, F::Vesk)
STAND_IN_FACTORY(StandInPerCPUBoostConfigController, PerCPUBoostConfigFactorySorn, F::Sorn)
STAND_IN_FACTORY(StandInPerCPUBoostConfigController, PerCPUBoostConfigFactoryPirk, F::Pirk)
STAND_IN_FACTORY(StandInPerCPUBoostConfigController, PerCPUBoostConfigFactoryCadi, F::Cadi)

struct StandInNodeBoostConfigController {};
STAND_IN_FACTORY(StandInNodeBoostConfigController, NodeBoostConfigFactoryVesk, F::Vesk)
STAND_IN_FACTORY(StandInNodeBoostConfigController, NodeBoostConfigFactorySorn, F::Sorn)
STAND_IN_FACTORY(StandInNodeBoostConfigController, NodeBoostConfigFactoryPirk, F::Pirk)
STAND_IN_FACTORY(StandInNodeBoostConfigController, NodeBoostConfigFactoryCadi, F::Cadi)

struct StandInTransitionSettingsController {};
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactoryVesk, F::Vesk)
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactoryTaly, F::Taly)
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactoryBrix, F::Brix)
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactorySorn, F::Sorn)
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactoryCadi, F::Cadi)
STAND_IN_FACTORY(StandInTransitionSettingsController, TransitionSettingsFactoryPirk, F::Pirk,
                 F::Pirk2)

struct StandInHTC {};
STAND_IN_FACTORY(StandInHTC, HTCFactory_Vesk, F::Vesk)
STAND_IN_FACTORY(StandInHTC, HTCFactory_Taly, F::Taly)
STAND_IN_FACTORY(StandInHTC, HTCFactory_Sorn, F::Sorn)
STAND_IN_FACTORY(StandInHTC, HTCFactory_Pirk, F::Pirk, F::Pirk2)
STAND_IN_FACTORY(StandInHTC, HTCFactory_Cadi, F::Cadi, F::Mure)

struct StandInNBPStateList {};
STAND_IN_FACTORY(StandInNBPStateList, NBPStateListFactorySornPirk, F::Sorn, F::Pirk, F::Pirk2)
STAND_IN_FACTORY(StandInNBPStateList, NBPStateListFactoryCadi, F::Cadi)
STAND_IN_FACTORY(StandInNBPStateList, NBPStateListFactoryMure, F::Mure)

struct StandInNBPStateConfigController {};
STAND_IN_FACTORY(StandInNBPStateConfigController, NBPStateConfigFactorySorn, F::Sorn, F::Pirk, F::Pirk2)
STAND_IN_FACTORY(StandInNBPStateConfigController, NBPStateConfigFactoryCadi, F::Cadi)
STAND_IN_FACTORY(StandInNBPStateConfigController, NBPStateConfigFactoryMure, F::Mure)

struct StandInPStatePrinter {};
STAND_IN_FACTORY(StandInPStatePrinter, PStatePrinterFactoryVesk, F::Vesk, F::Sorn, F::Pirk,
                 F::Cadi, F::Mure, F::Pirk2)
STAND_IN_FACTORY(StandInPStatePrinter, PStatePrinterFactoryTaly, F::Taly)
STAND_IN_FACTORY(StandInPStatePrinter, PStatePrinterFactoryBrix, F::Brix)

struct StandInMemoryPStateList {};
STAND_IN_FACTORY(StandInMemoryPStateList, MemoryPStateListFactoryMure, F::Mure)

class StandInPStateEnumerator : public EnumeratorRegistry<StandInPStateEnumerator>
{
public:
    virtual ~StandInPStateEnumerator() = default;

protected:
    StandInPStateEnumerator(std::initializer_list<CPUFeatures::Family> families)
    {
        for (CPUFeatures::Family family : families)
            registerFor(family);
    }
};

#define STAND_IN_ENUMERATOR(Name, ...)                                                    \
    class Name : public StandInPStateEnumerator                                           \
    {                                                                                     \
    public:                                                                               \
        Name() : StandInPStateEnumerator({__VA_ARGS__}) {}                                \
    };                                                                                    \
    Name the##Name;

STAND_IN_ENUMERATOR(PStateEnumeratorVesk, F::Vesk, F::Sorn, F::Pirk, F::Pirk2)
STAND_IN_ENUMERATOR(PStateEnumeratorTaly, F::Taly)
STAND_IN_ENUMERATOR(PStateEnumeratorBrix, F::Brix)
STAND_IN_ENUMERATOR(PStateEnumeratorCadi, F::Cadi, F::Mure)

// Columns: Unknown, Family6, Brix, Vesk, Taly, Sorn, Pirk, Cadi, Mure, Pirk2.
std::vector<Row> rows()
{
    return {
        factoryRow<StandInAppController, StandInParam>("AppController", {
            "", "", "AppControllerFactoryBrix", "AppControllerFactoryVesk",
            "AppControllerFactoryTaly", "AppControllerFactorySorn", "AppControllerFactoryPirk",
            "AppControllerFactoryCadi", "AppControllerFactoryMure", "AppControllerFactoryPirk"}),
        factoryRow<StandInCPUInfoController, StandInParam>("CPUInfoController", {
            "", "", "CPUInfoFactoryBrix", "CPUInfoFactoryVesk", "CPUInfoFactoryTaly",
            "CPUInfoFactorySorn", "CPUInfoFactoryPirk", "CPUInfoFactoryCadi",
            "CPUInfoFactoryMure", ""}),
        factoryRow<StandInPerCPUBoostConfigController, StandInParam>("PerCPUBoostConfigController", {
            "", "", "", "PerCPUBoostConfigFactoryVesk", "", "PerCPUBoostConfigFactorySorn",
            "PerCPUBoostConfigFactoryPirk", "PerCPUBoostConfigFactoryCadi", "", ""}),
        factoryRow<StandInNodeBoostConfigController, StandInParam>("NodeBoostConfigController", {
            "", "", "", "NodeBoostConfigFactoryVesk", "", "NodeBoostConfigFactorySorn",
            "NodeBoostConfigFactoryPirk", "NodeBoostConfigFactoryCadi", "", ""}),
        factoryRow<StandInTransitionSettingsController, StandInParam>(
            "TransitionSettingsController", {
            "", "", "TransitionSettingsFactoryBrix", "TransitionSettingsFactoryVesk",
            "TransitionSettingsFactoryTaly", "TransitionSettingsFactorySorn",
            "TransitionSettingsFactoryPirk", "TransitionSettingsFactoryCadi", "",
            "TransitionSettingsFactoryPirk"}),
        factoryRow<StandInHTC, StandInParam>("HTC", {
            "", "", "", "HTCFactory_Vesk", "HTCFactory_Taly", "HTCFactory_Sorn",
            "HTCFactory_Pirk", "HTCFactory_Cadi", "HTCFactory_Cadi", "HTCFactory_Pirk"}),
        factoryRow<StandInNBPStateList, StandInParam>("NBPStateList", {
            "", "", "", "", "", "NBPStateListFactorySornPirk", "NBPStateListFactorySornPirk",
            "NBPStateListFactoryCadi", "NBPStateListFactoryMure",
            "NBPStateListFactorySornPirk"}),
        factoryRow<StandInNBPStateConfigController, StandInParam>("NBPStateConfigController", {
            "", "", "", "", "", "NBPStateConfigFactorySorn", "NBPStateConfigFactorySorn", "NBPStateConfigFactoryCadi",
            "NBPStateConfigFactoryMure", "NBPStateConfigFactorySorn"}),
        factoryRow<StandInPStatePrinter, StandInParam>("PStatePrinter", {
            "", "", "PStatePrinterFactoryBrix", "PStatePrinterFactoryVesk",
            "PStatePrinterFactoryTaly", "PStatePrinterFactoryVesk", "PStatePrinterFactoryVesk",
            "PStatePrinterFactoryVesk", "PStatePrinterFactoryVesk",
            "PStatePrinterFactoryVesk"}),
        factoryRow<StandInMemoryPStateList, StandInParam>("MemoryPStateList", {
            "", "", "", "", "", "", "", "", "MemoryPStateListFactoryMure", ""}),
        enumeratorRow<StandInPStateEnumerator>("PStateEnumerator", {
            "", "", "PStateEnumeratorBrix", "PStateEnumeratorVesk", "PStateEnumeratorTaly",
            "PStateEnumeratorVesk", "PStateEnumeratorVesk", "PStateEnumeratorCadi",
            "PStateEnumeratorCadi", "PStateEnumeratorVesk"}),
    };
}

TEST(FamilyFactoryRegistration, EveryRegistryServesTheListedFamilies)
{
    for (const Row& row : rows()) {
        for (size_t i = 0; i < FAMILY_VALUES.size(); ++i) {
            EXPECT_EQ(row.expected[i], row.registered(FAMILY_VALUES[i]))
                << row.product << " for family value " << FAMILY_VALUES[i];
        }
    }
}

TEST(FamilyFactoryRegistration, RegisteredFactoryMakesTheProduct)
{
    std::unique_ptr<StandInAppController> pirk2(
        FamilyFactory<StandInAppController, StandInParam>::createForFamily(F::Pirk2, {}));
    EXPECT_TRUE(pirk2);
    std::unique_ptr<StandInHTC> brix(
        FamilyFactory<StandInHTC, StandInParam>::createForFamily(F::Brix, {}));
    EXPECT_FALSE(brix);
}

} // namespace
