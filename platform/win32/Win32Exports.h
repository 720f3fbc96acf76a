#ifndef PLATFORM_WIN32_WIN32EXPORTS_H
#define PLATFORM_WIN32_WIN32EXPORTS_H

#include "platform/win32/Win32.h"

#include <string>

namespace win32 {

// The functions that LoadLibraryA / GetProcAddress can find. A module exists once one export
// is registered for it; names compare without regard to case, with or without ".dll".
// Code that implements a run-time-loaded function (the power-scheme functions, the help viewer)
// registers it with a static object in its own .cpp:
//     static win32::ExportRegistration reg("powrprof.dll", "PowerEnumerate",
//                                          reinterpret_cast<FARPROC>(&PowerEnumerate));
class ExportRegistration
{
public:
    ExportRegistration(const char* module, const char* name, FARPROC function);
};

void registerExport(const std::string& module, const std::string& name, FARPROC function);
// Removes every export of the module (tests: "the library is missing").
void unregisterModule(const std::string& module);
bool hasModule(const std::string& module);

} // namespace win32

#endif
