#ifndef LOWLEVEL_POWERSCHEMEMANAGER_H
#define LOWLEVEL_POWERSCHEMEMANAGER_H

#include "lowlevel/PowerScheme.h"

#include "lowlevel/PowerSchemeError.h"
#include "platform/win32/Win32.h"

#include <string>
#include <vector>

// The operating system's power schemes: the active one, and the scheme that keeps the processor
// state fixed, which is active while tests run.
class PowerSchemeManager
{
public:
    typedef std::vector<PowerScheme*> Schemes;

    // The manager for the running Windows version; throws PowerSchemeError.
    static PowerSchemeManager* create();

    virtual ~PowerSchemeManager();
    virtual void refresh() = 0;
    virtual const PowerScheme* activeScheme() = 0;
    virtual bool setActive(const PowerScheme& scheme) = 0;
    virtual const Schemes& schemes() const;
    virtual const PowerScheme* fixedScheme() const;
    virtual bool activateFixedScheme();

protected:
    // Looks up one function of PowrProf.dll; a missing one ends the construction.
    template <typename Pointer>
    static void lookUp(void* module, const char* name, Pointer& pointer);

    void clearSchemes();
    // The system's text for the calling thread's last error, empty when it has none.
    static std::string systemErrorText();

    Schemes m_schemes;
    const PowerScheme* m_fixedScheme = nullptr;
};

template <typename Pointer>
void PowerSchemeManager::lookUp(void* module, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(GetProcAddress(static_cast<HMODULE>(module), name));
    if (!pointer)
        throw PowerSchemeError(std::string(name) + " not found in PowrProf.dll");
}

#endif
