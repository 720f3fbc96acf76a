/*
 * Lists the power schemes by index, finds one that does not throttle the processor, and reads or
 * changes the active one. Construction fills a function table shared by all managers of this
 * class, then refresh runs the system's enumeration, whose callback passes each scheme to
 * addScheme on the manager given as context. Only when that list is complete does refresh look for
 * the fixed scheme.
 */
#include "lowlevel/PowerSchemeManager_XP.h"

#include "lowlevel/PowerSchemeError.h"
#include "lowlevel/PowerScheme_XP.h"
#include "platform/win32/PowrProf.h"

namespace {
struct XPFunctions
{
    bool loaded = false;
    PFNReadProcessorPwrScheme readProcessorScheme = nullptr;
    PFNEnumPwrSchemes enumSchemes = nullptr;
    PFNGetActivePwrScheme getActiveScheme = nullptr;
    PFNSetActivePwrScheme setActiveScheme = nullptr;
};
XPFunctions functions;


BOOLEAN CALLBACK collectScheme(UINT index, DWORD, LPWSTR name, DWORD, LPWSTR, PPOWER_POLICY,
                               LPARAM context)
{
    reinterpret_cast<PowerSchemeManager_XP*>(context)->addScheme(index, name ? name : L"");
    // TRUE asks the system to go on with the next scheme.
    return TRUE;
}
}

PowerSchemeManager_XP::PowerSchemeManager_XP()
{
    loadFunctions();
    refresh();
}

PowerSchemeManager_XP::~PowerSchemeManager_XP() {}

void PowerSchemeManager_XP::resetForTests()
{
    functions = XPFunctions();
}

void PowerSchemeManager_XP::loadFunctions()
{
    if (functions.loaded)
        return;
    HMODULE module = LoadLibraryA("PowrProf.dll");
    if (!module)
        throw PowerSchemeError("Could not load PowrProf.dll");
    // A lookUp that throws leaves the shared table unloaded, so a later construction starts over.
    XPFunctions found;
    lookUp(module, "ReadProcessorPwrScheme", found.readProcessorScheme);
    lookUp(module, "EnumPwrSchemes", found.enumSchemes);
    lookUp(module, "GetActivePwrScheme", found.getActiveScheme);
    lookUp(module, "SetActivePwrScheme", found.setActiveScheme);
    found.loaded = true;
    functions = found;
}

void PowerSchemeManager_XP::addScheme(unsigned int index, const std::wstring& name)
{
    m_schemes.push_back(new PowerScheme_XP(index, name));
}

void PowerSchemeManager_XP::refresh()
{
    clearSchemes();
    if (!functions.enumSchemes(&collectScheme, reinterpret_cast<LPARAM>(this)))
        throw PowerSchemeError("Could not enumerate Power Schemes: " + systemErrorText());
    // A scheme whose policy cannot be read is passed over. One with throttling off on mains power
    // but not on battery does not qualify either.
    for (const PowerScheme* scheme : m_schemes) {
        MACHINE_PROCESSOR_POWER_POLICY policy{};
        unsigned int index = static_cast<const PowerScheme_XP*>(scheme)->index();
        // The last scheme without throttling on either power source wins.
        if (functions.readProcessorScheme(index, &policy)
            && policy.ProcessorPolicyAc.DynamicThrottle == 0
            && policy.ProcessorPolicyDc.DynamicThrottle == 0)
            m_fixedScheme = scheme;
    }
}

const PowerScheme* PowerSchemeManager_XP::activeScheme()
{
    UINT index = 0;
    if (!functions.getActiveScheme(&index))
        return nullptr;
    for (const PowerScheme* scheme : m_schemes)
        if (static_cast<const PowerScheme_XP*>(scheme)->index() == index)
            return scheme;
    // An active index missing from the list gives null, as a failed query does.
    return nullptr;
}

bool PowerSchemeManager_XP::setActive(const PowerScheme& scheme)
{
    const PowerScheme_XP* xp = dynamic_cast<const PowerScheme_XP*>(&scheme);
    if (!xp)
        return false;
    // The null arguments hand over no changed policies, so the scheme is activated with its stored
    // settings.
    return functions.setActiveScheme(xp->index(), nullptr, nullptr) != FALSE;
}
