/*
 * Pins the product's name, version and help file texts, and checks the window title and the
 * four-part version strings. The expected values are literals, so a new version number means
 * editing them here too.
 */
#include "app/Product.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(ProductTest, Constants)
{
    EXPECT_EQ(productName, "XVR Vantrel");
    EXPECT_EQ(productId, "XVR_Vantrel");
    EXPECT_EQ(productVersion, "3.4");
    EXPECT_EQ(helpFileName, "Vantrel.chm");
    EXPECT_TRUE(std::regex_match(productYears, std::regex("[0-9]{4}-[0-9]{4}"))) << productYears;
    // Both years have four digits, so comparing them as text orders them as numbers; substr(5)
    // skips the hyphen, and equal years pass.
    EXPECT_LE(productYears.substr(0, 4), productYears.substr(5));
}

TEST(ProductTest, WindowTitleWithBanner)
{
    struct Case {
        std::string name;
        std::string version;
        std::string title;
    };
    // An empty version drops its own separating space, while an empty name still leaves the space
    // before the banner.
    const Case cases[] = {
        {"XVR Vantrel", "3.4", "XVR Vantrel 3.4 XVR Confidential - Advance Information"},
        {"XVR Vantrel", "", "XVR Vantrel XVR Confidential - Advance Information"},
        {"", "", " XVR Confidential - Advance Information"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowTitleWithBanner(c.name, c.version), c.title) << c.version;
    EXPECT_EQ(windowTitleWithBanner(productName, productVersion),
              "XVR Vantrel 3.4 XVR Confidential - Advance Information");
}

// The build's version resource carries the project version.
TEST(ProductTest, ProductVersionStringIsTheBuildsVersion)
{
    const std::string expected = std::to_string(VANTREL_VERSION_MAJOR) + "."
        + std::to_string(VANTREL_VERSION_MINOR) + "." + std::to_string(VANTREL_VERSION_PATCH) + "."
        + std::to_string(VANTREL_VERSION_TWEAK);
    EXPECT_EQ(productVersionString(), expected);
    // The macros above follow the build; this literal also catches an unintended change of the
    // macros themselves.
    EXPECT_EQ(productVersionString(), "3.4.0.0");
}

TEST(ProductTest, ModuleWithoutVersionResourceGivesFourZeros)
{
    EXPECT_EQ(moduleVersionString("/nonexistent/module.exe"), "0.0.0.0");
    // An empty path must give zeros too, not the running program's 3.4.0.0.
    EXPECT_EQ(moduleVersionString(""), "0.0.0.0");
}

} // namespace
