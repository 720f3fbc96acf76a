/*
 * Exercises the per-family registries on small made-up types. A factory registers itself for a
 * list of processor families when constructed, and a static lookup by family, or by the system's
 * first CPU, finds it and has it make a product that the caller owns. The registries are static
 * state kept per product type, so the Kind number keeps one test's registrations out of another's.
 * The last part checks EnumeratorRegistry, which hands out the registered object itself instead of
 * a new product.
 */
#include "app/EnumeratorRegistry.h"
#include "app/FamilyFactory.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <string>

namespace {

// Each test uses product types of its own, so the registries start empty.
template <int Kind>
struct Product {
    std::string madeBy;
    int param;
};

template <int Kind>
class NamedFactory : public FamilyFactory<Product<Kind>, int>
{
public:
    NamedFactory(std::string name, std::initializer_list<CPUFeatures::Family> families)
        : m_name(std::move(name))
    {
        // registerFor needs this-> because the base class depends on Kind, and an unqualified name
        // is not looked up in a dependent base.
        for (CPUFeatures::Family family : families)
            this->registerFor(family);
    }
    Product<Kind>* create(const int& param) override { return new Product<Kind>{m_name, param}; }

private:
    std::string m_name;
};

// Gives the name of the factory that answered, or the word null when the lookup made nothing, so
// that both outcomes compare as plain strings.
template <int Kind>
std::string madeFor(CPUFeatures::Family family, int param = 0)
{
    std::unique_ptr<Product<Kind>> product(
        FamilyFactory<Product<Kind>, int>::createForFamily(family, param));
    return product ? product->madeBy : std::string("null");
}

TEST(FamilyFactory, ProductTypeWithoutRegistryMakesNothing)
{
    EXPECT_EQ("null", madeFor<0>(CPUFeatures::Vesk));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_EQ(nullptr, (FamilyFactory<Product<0>, int>::factoryFor(CPUFeatures::Vesk)));
}

TEST(FamilyFactory, LooksUpByFamilyAndPassesTheParameter)
{
    NamedFactory<1> cadi("cadi", {CPUFeatures::Cadi, CPUFeatures::Mure});
    NamedFactory<1> vesk("vesk", {CPUFeatures::Vesk});
    EXPECT_EQ("cadi", madeFor<1>(CPUFeatures::Cadi));
    EXPECT_EQ("cadi", madeFor<1>(CPUFeatures::Mure));
    EXPECT_EQ("vesk", madeFor<1>(CPUFeatures::Vesk));
    std::unique_ptr<Product<1>> product(
        FamilyFactory<Product<1>, int>::createForFamily(CPUFeatures::Vesk, 42));
    ASSERT_TRUE(product);
    EXPECT_EQ(42, product->param);
}

TEST(FamilyFactory, UnregisteredFamiliesMakeNothing)
{
    NamedFactory<2> all("all", {CPUFeatures::Brix, CPUFeatures::Vesk, CPUFeatures::Taly,
                                CPUFeatures::Sorn, CPUFeatures::Pirk, CPUFeatures::Cadi,
                                CPUFeatures::Mure, CPUFeatures::Pirk2});
    EXPECT_EQ("null", madeFor<2>(CPUFeatures::Family6));
    EXPECT_EQ("null", madeFor<2>(CPUFeatures::UnknownFamily));
    EXPECT_EQ("null", madeFor<2>(static_cast<CPUFeatures::Family>(9)));
    EXPECT_EQ("all", madeFor<2>(CPUFeatures::Pirk2));
}

TEST(FamilyFactory, LaterRegistrationReplacesEarlier)
{
    // Both factories stay alive and claim Taly; the one constructed last wins, so the order of
    // construction decides.
    NamedFactory<3> first("first", {CPUFeatures::Taly});
    NamedFactory<3> second("second", {CPUFeatures::Taly});
    EXPECT_EQ("second", madeFor<3>(CPUFeatures::Taly));
}

TEST(FamilyFactory, FirstDestroyedFactoryTakesTheRegistryWithIt)
{
    // Held by pointer so that the test can choose which factory dies first. The list type is
    // spelled out because make_unique cannot deduce it from braces.
    auto vesk = std::make_unique<NamedFactory<4>>("vesk", std::initializer_list<CPUFeatures::Family>{CPUFeatures::Vesk});
    auto taly = std::make_unique<NamedFactory<4>>("taly", std::initializer_list<CPUFeatures::Family>{CPUFeatures::Taly});
    taly.reset();
    // Vesk's factory is still alive, but the registry went with the first one to die:
    // a lookup during exit yields null, never a destroyed factory.
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Vesk));
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Taly));
    vesk.reset();  // finds no registry; nothing is freed twice

    // A factory constructed after the registry is gone starts a fresh one: Sorn is found, and the
    // old Vesk entry does not come back.
    NamedFactory<4> again("again", {CPUFeatures::Sorn});
    EXPECT_EQ("again", madeFor<4>(CPUFeatures::Sorn));
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Vesk));
}

// Processor 0 (APIC ID 0) is a Taly, processor 1 (APIC ID 1) a Vesk. An unpinned thread
// runs on the last processor, so only a lookup that asks the topology's first CPU sees Taly.
sim::Profile mixedProfile()
{
    // In leaf 00000001 the value 00200F30 holds base family F and extended family 2, which add up
    // to family 11h; the override for processor 1, 00100FA0, holds F and 1, which gives 10h.
    const QJsonObject document{
        {"name", "mixed"},
        {"cpuCount", 2},
        {"nodeCount", 1},
        {"cpuid", QJsonObject{{"00000001", QJsonArray{"00200F30", "0", "0", "0"}},
                              {"80000008", QJsonArray{"0", "0", "00001001", "0"}}}},
        {"cpuOverrides", QJsonObject{{"1", QJsonObject{{"cpuid", QJsonObject{
            {"00000001", QJsonArray{"00100FA0", "0", "0", "0"}}}}}}}},
        {"msrs", QJsonObject{{"C001001F", "0040000000000000"}}},
        {"nodePci", QJsonObject{{"F0x000", "12001022"}, {"F0x068", "0"}, {"F3xE8", "0"}}}};
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return profile;
}

TEST(FamilyFactory, CreateForSystemAsksTheFirstCPU)
{
    NamedFactory<5> taly("taly", {CPUFeatures::Taly});
    NamedFactory<5> vesk("vesk", {CPUFeatures::Vesk});
    sim::ScopedMachine machine(mixedProfile());
    CPUTopologyXVR topology;
    SystemAccessor accessor(&topology, nullptr);
    // Without this call createForSystem has no CPUID accessor to ask and makes nothing, as the
    // next test shows.
    accessor.createCPUIDAccessors();
    std::unique_ptr<Product<5>> product(
        FamilyFactory<Product<5>, int>::createForSystem(accessor, 7));
    ASSERT_TRUE(product);
    EXPECT_EQ("taly", product->madeBy);
    EXPECT_EQ(7, product->param);
}

TEST(FamilyFactory, CreateForSystemWithoutCPUIDAccessorMakesNothing)
{
    // Registered for the families of both processors, so a null result can only come from the
    // absent accessor and not from an unmatched family.
    NamedFactory<6> taly("taly", {CPUFeatures::Taly, CPUFeatures::Vesk});
    sim::ScopedMachine machine(mixedProfile());
    CPUTopologyXVR topology;
    SystemAccessor accessor(&topology, nullptr);
    EXPECT_EQ(nullptr, (FamilyFactory<Product<6>, int>::createForSystem(accessor, 0)));
}

// Registers itself rather than a factory, so forFamily returns a pointer to this very object and
// gives no ownership to the caller.
class Enumerator : public EnumeratorRegistry<Enumerator>
{
public:
    explicit Enumerator(std::initializer_list<CPUFeatures::Family> families)
    {
        for (CPUFeatures::Family family : families)
            registerFor(family);
    }
    virtual ~Enumerator() = default;
};

TEST(EnumeratorRegistry, RegisteredObjectServesItsFamilies)
{
    EXPECT_EQ(nullptr, Enumerator::forFamily(CPUFeatures::Vesk));
    auto vesk = std::make_unique<Enumerator>(std::initializer_list<CPUFeatures::Family>{
        CPUFeatures::Vesk, CPUFeatures::Sorn, CPUFeatures::Pirk, CPUFeatures::Pirk2});
    Enumerator cadi({CPUFeatures::Cadi, CPUFeatures::Mure});
    EXPECT_EQ(vesk.get(), Enumerator::forFamily(CPUFeatures::Pirk2));
    EXPECT_EQ(&cadi, Enumerator::forFamily(CPUFeatures::Mure));
    EXPECT_EQ(nullptr, Enumerator::forFamily(CPUFeatures::Taly));
    EXPECT_EQ(nullptr, Enumerator::forFamily(CPUFeatures::Family6));

    // Unlike the factories, the registry outlives a destroyed enumerator; only that
    // enumerator's own entries go.
    vesk.reset();
    EXPECT_EQ(nullptr, Enumerator::forFamily(CPUFeatures::Vesk));
    EXPECT_EQ(&cadi, Enumerator::forFamily(CPUFeatures::Cadi));
}

} // namespace
