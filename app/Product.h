#ifndef VANTREL_APP_PRODUCT_H
#define VANTREL_APP_PRODUCT_H

#include <string>

// Product constants, alive from static initialisation until exit.
extern const std::string productName;    // main-window title, About box
// The single-instance mutex's name, which the power scheme record also asks to tell a running
// instance; a configuration's root element is ConfigKeys::ROOT, not this.
extern const std::string productId;
extern const std::string productVersion; // version part of the main-window title
extern const std::string productYears;   // first and last year, for the About box
extern const std::string helpFileName;

// The name, a blank and the version when there is one, then the confidentiality banner.
std::string windowTitleWithBanner(const std::string& name, const std::string& version);

// The product version of the running module's version resource as four decimal numbers
// joined by "."; "0.0.0.0" when the module has none.
std::string productVersionString();

// The product version of the module file at `path`, as productVersionString gives it.
std::string moduleVersionString(const char* path);

#endif
