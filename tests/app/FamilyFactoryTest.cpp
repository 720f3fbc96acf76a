#include "app/EnumeratorRegistry.h"
#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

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
        for (CPUFeatures::Family family : families)
            this->registerFor(family);
    }
    Product<Kind>* create(const int& param) override { return new Product<Kind>{m_name, param}; }

private:
    std::string m_name;
};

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
    NamedFactory<3> first("first", {CPUFeatures::Taly});
    NamedFactory<3> second("second", {CPUFeatures::Taly});
    EXPECT_EQ("second", madeFor<3>(CPUFeatures::Taly));
}

TEST(FamilyFactory, FirstDestroyedFactoryTakesTheRegistryWithIt)
{
    auto vesk = std::make_unique<NamedFactory<4>>("vesk", std::initializer_list<CPUFeatures::Family>{CPUFeatures::Vesk});
    auto taly = std::make_unique<NamedFactory<4>>("taly", std::initializer_list<CPUFeatures::Family>{CPUFeatures::Taly});
    taly.reset();
    // Vesk's factory is still alive, but the registry went with the first one to die:
    // a lookup during exit yields null, never a destroyed factory.
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Vesk));
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Taly));
    vesk.reset();  // finds no registry; nothing is freed twice

    NamedFactory<4> again("again", {CPUFeatures::Sorn});
    EXPECT_EQ("again", madeFor<4>(CPUFeatures::Sorn));
    EXPECT_EQ("null", madeFor<4>(CPUFeatures::Vesk));
}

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
