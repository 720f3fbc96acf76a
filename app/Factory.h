#ifndef VANTREL_APP_FACTORY_H
#define VANTREL_APP_FACTORY_H

#include <map>

// Base of every self-registering factory. One registry per product type (one per
// instantiation), filled during static initialisation by the static factory objects,
// read-only afterwards, so lookups take no lock.
template <class Key, class Product, class Param>
class Factory
{
public:
    typedef std::map<Key, Factory*> Registry;

    // At exit the static factories die in reverse order of construction; the first one of
    // a product type takes the registry with it, so later lookups yield null instead of a
    // factory that no longer exists.
    virtual ~Factory()
    {
        delete s_registry;
        s_registry = nullptr;
    }

    // Makes the product; the caller owns it unless the product type says otherwise.
    // May return null.
    virtual Product* create(const Param& param) = 0;

    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // For tests only: enters a factory under a key for the guard's lifetime and then puts
    // back the entry that was there (or none). It never creates or destroys a factory, since
    // a factory's destructor takes the whole registry with it.
    class ScopedTestEntry
    {
    public:
        ScopedTestEntry(const Key& key, Factory* factory) : m_key(key), m_hadEntry(false), m_previous(nullptr)
        {
            if (!s_registry)
                s_registry = new Registry;
            typename Registry::iterator it = s_registry->find(key);
            if (it != s_registry->end()) {
                m_hadEntry = true;
                m_previous = it->second;
            }
            (*s_registry)[key] = factory;
        }
        ~ScopedTestEntry()
        {
            if (!s_registry)
                return;
            if (m_hadEntry)
                (*s_registry)[m_key] = m_previous;
            else
                s_registry->erase(m_key);
        }
        ScopedTestEntry(const ScopedTestEntry&) = delete;
        ScopedTestEntry& operator=(const ScopedTestEntry&) = delete;

    private:
        Key m_key;
        bool m_hadEntry;
        Factory* m_previous;
    };

protected:
    Factory()
    {
        if (!s_registry)
            s_registry = new Registry;
    }

    // Called by a concrete factory's constructor once per key it serves; a later
    // registration under the same key replaces the earlier one.
    void registerAs(const Key& key)
    {
        if (s_registry)
            (*s_registry)[key] = this;
    }

    static Factory* lookup(const Key& key)
    {
        if (!s_registry)
            return nullptr;
        typename Registry::const_iterator it = s_registry->find(key);
        return it == s_registry->end() ? nullptr : it->second;
    }

private:
    // Constant-initialised, so it is null before any static constructor runs, whatever
    // the order in which translation units are initialised.
    inline static Registry* s_registry = nullptr;
};

#endif
