#ifndef LOWLEVEL_POWERSCHEMEMANAGER_XP_H
#define LOWLEVEL_POWERSCHEMEMANAGER_XP_H

#include "lowlevel/PowerSchemeManager.h"

// Power schemes through the interface before Windows Vista (schemes by index).
class PowerSchemeManager_XP : public PowerSchemeManager
{
public:
    PowerSchemeManager_XP(); // throws PowerSchemeError
    ~PowerSchemeManager_XP() override;

    void refresh() override;
    const PowerScheme* activeScheme() override;
    bool setActive(const PowerScheme& scheme) override;

    // Called for every scheme the system enumerates.
    void addScheme(unsigned int index, const std::wstring& name);

    // Tests only: forget the looked-up functions, so the next construction loads them again.
    static void resetForTests();

private:
    static void loadFunctions();
};

#endif
