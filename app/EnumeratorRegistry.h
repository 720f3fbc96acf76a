#ifndef VANTREL_APP_ENUMERATORREGISTRY_H
#define VANTREL_APP_ENUMERATORREGISTRY_H

#include "lowlevel/CPUFeatures.h"

#include <map>

// Registry of the enumerator bases, which have the shape of the factory registries but
// register the per-family implementation itself (there is no create step):
//
//     class PStateEnumerator : public EnumeratorRegistry<PStateEnumerator> { ... };
//     class PStateEnumeratorCadi : public PStateEnumerator {
//     public:
//         PStateEnumeratorCadi() { registerFor(CPUFeatures::Cadi); registerFor(CPUFeatures::Mure); }
//     };
//     static PStateEnumeratorCadi pstateEnumeratorCadi;
//
// The registry lives until the process ends.
template <class Base>
class EnumeratorRegistry
{
public:
    typedef std::map<CPUFeatures::Family, Base*> Registry;

    // The enumerator registered for the family value, or null.
    static Base* forFamily(CPUFeatures::Family family)
    {
        if (!s_registry)
            return nullptr;
        typename Registry::const_iterator it = s_registry->find(family);
        return it == s_registry->end() ? nullptr : it->second;
    }

    EnumeratorRegistry(const EnumeratorRegistry&) = delete;
    EnumeratorRegistry& operator=(const EnumeratorRegistry&) = delete;

protected:
    EnumeratorRegistry()
    {
        if (!s_registry)
            s_registry = new Registry;
    }

    // The registry stays, but a destroyed enumerator withdraws its own entries, so a
    // lookup late in exit yields null rather than a dead object.
    ~EnumeratorRegistry()
    {
        if (!s_registry || !m_registered)
            return;
        for (typename Registry::iterator it = s_registry->begin(); it != s_registry->end();) {
            if (it->second == m_registered)
                it = s_registry->erase(it);
            else
                ++it;
        }
    }

    // Called by a concrete enumerator's constructor once per family value it serves.
    void registerFor(CPUFeatures::Family family)
    {
        m_registered = static_cast<Base*>(this);
        (*s_registry)[family] = m_registered;
    }

private:
    // Remembered while the object is whole; the destructor compares addresses only.
    Base* m_registered = nullptr;

    inline static Registry* s_registry = nullptr;
};

#endif
