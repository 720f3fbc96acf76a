#ifndef LOWLEVEL_POWERSCHEMEMANAGER_VISTA_H
#define LOWLEVEL_POWERSCHEMEMANAGER_VISTA_H

#include "lowlevel/PowerSchemeManager.h"
#include "platform/win32/Win32.h"

class PowerScheme_Vista;

// Power schemes through the interface of Windows Vista and later (schemes by GUID).
class PowerSchemeManager_Vista : public PowerSchemeManager
{
public:
    PowerSchemeManager_Vista(); // throws PowerSchemeError
    ~PowerSchemeManager_Vista() override;

    void refresh() override;
    const PowerScheme* activeScheme() override;
    bool setActive(const PowerScheme& scheme) override;

    // Tests only: forget the looked-up functions, so the next construction loads them again.
    static void resetForTests();

private:
    static void loadFunctions();
    PowerScheme_Vista* readScheme(const GUID& guid);
    bool keepsProcessorStateFixed(const GUID& guid);
};

#endif
