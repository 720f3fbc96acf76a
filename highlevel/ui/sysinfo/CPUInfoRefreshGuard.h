#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOREFRESHGUARD_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOREFRESHGUARD_H

#include <exception>

// Runs the refreshes of one "CPU Info" tree. The event loop calls them, so nothing may escape;
// a fault that repeats on every tick is logged once, and again only after a refresh has
// succeeded in between.
class CPUInfoRefreshGuard
{
public:
    template <class Refresh>
    void run(Refresh refresh)
    {
        try {
            refresh();
            m_faultLogged = false;
            return;
        } catch (const std::exception& error) {
            logFault(error.what());
        } catch (...) {
            logFault(nullptr);
        }
    }

private:
    void logFault(const char* what);

    bool m_faultLogged = false;
};

#endif
