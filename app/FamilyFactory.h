#ifndef VANTREL_APP_FAMILYFACTORY_H
#define VANTREL_APP_FAMILYFACTORY_H

#include "app/Factory.h"
#include "app/SystemFamily.h"
#include "lowlevel/CPUFeatures.h"

class SystemAccessor;

// Base of every concrete per-family factory. A concrete factory has exactly one static
// instance, defined in its .cpp beside the product, whose constructor calls registerFor
// once per family value it serves:
//
//     class HTCFactory_Cadi : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>> {
//     public:
//         HTCFactory_Cadi() { registerFor(CPUFeatures::Cadi); registerFor(CPUFeatures::Mure); }
//         HTC* create(const std::pair<const PCI*, const Node*>& param) override;
//     };
//     static HTCFactory_Cadi htcFactoryCadi;
//
// A family without a registration simply lacks the product: both lookups yield null.
template <class Product, class Param>
class FamilyFactory : public Factory<CPUFeatures::Family, Product, Param>
{
    typedef Factory<CPUFeatures::Family, Product, Param> Base;

public:
    // The product of the given family value, or null when that family has no factory
    // (or the registry is already gone during exit).
    static Product* createForFamily(CPUFeatures::Family family, const Param& param)
    {
        Base* factory = Base::lookup(family);
        return factory ? factory->create(param) : nullptr;
    }

    // The product of the running machine's family: that of the topology's first CPU,
    // asked afresh through that CPU's CPUID accessor.
    static Product* createForSystem(SystemAccessor& accessor, const Param& param)
    {
        return createForFamily(systemFamily(accessor), param);
    }

    // The factory registered for the family value, or null; lets tests check which
    // factory serves a family without making a product.
    static const Base* factoryFor(CPUFeatures::Family family)
    {
        return Base::lookup(family);
    }

protected:
    FamilyFactory() = default;

    void registerFor(CPUFeatures::Family family)
    {
        Base::registerAs(family);
    }
};

#endif
