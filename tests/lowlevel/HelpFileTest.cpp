/*
 * Checks how showHelpFile finds the HTML Help control and shows a file with it. The control's path
 * comes from the registry, with hhctrl.ocx as the default, and the outcome of that lookup is
 * remembered for later calls. This state outlives a single test, so SetUp resets it, together with
 * the fake registry. The viewer comes from an environment variable and may change between calls.
 */
#include "lowlevel/HelpFile.h"
#include "platform/win32/HtmlHelp.h"
#include "platform/win32/Win32Exports.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
class HelpFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_help = m_dir.filePath("Vantrel.chm").toStdString();
        QFile file(QString::fromStdString(m_help));
        // Opening creates an empty file; it has to exist, as a missing one is refused.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        resetHelpFileViewerForTests();
        win32::clearClassesRoot();
    }
    void TearDown() override
    {
        unsetenv("VANTREL_HELP_VIEWER");
        resetHelpFileViewerForTests();
    }
    QTemporaryDir m_dir;
    std::string m_help;
};
}

TEST_F(HelpFileTest, ConfiguredViewerShowsTheFile)
{
    setenv("VANTREL_HELP_VIEWER", "true", 1);
    EXPECT_TRUE(showHelpFile(m_help));
    EXPECT_EQ(win32::lastHelpFileShown(), m_help);
}

TEST_F(HelpFileTest, NoViewerWindowIsAFailure)
{
    unsetenv("VANTREL_HELP_VIEWER");
    EXPECT_FALSE(showHelpFile(m_help));
    setenv("VANTREL_HELP_VIEWER", "true", 1);
    EXPECT_FALSE(showHelpFile(m_dir.filePath("missing.chm").toStdString()));
    // The control itself was found: a later call with a viewer succeeds.
    EXPECT_TRUE(showHelpFile(m_help));
}

TEST_F(HelpFileTest, MissingControlIsRememberedWithoutTouchingTheRegistryAgain)
{
    HMODULE control = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(control, nullptr);
    // Kept so that the export can be registered again after it is removed.
    FARPROC entry = GetProcAddress(control, MAKEINTRESOURCEA(14));
    ASSERT_NE(entry, nullptr);

    win32::unregisterModule("hhctrl.ocx");
    setenv("VANTREL_HELP_VIEWER", "true", 1);
    EXPECT_FALSE(showHelpFile(m_help));
    int opens = win32::registryOpenCount();
    EXPECT_EQ(opens, 1);
    win32::registerExport("hhctrl.ocx", "#14", entry);
    // The control is back, yet the remembered failure still answers, with no further registry
    // access.
    EXPECT_FALSE(showHelpFile(m_help));
    EXPECT_EQ(win32::registryOpenCount(), opens);
}

// The control exists only under the name the expanded path gives: neither the unexpanded
// path nor the default name can load it.
TEST_F(HelpFileTest, RegisteredControlPathIsExpanded)
{
    HMODULE standard = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(standard, nullptr);
    FARPROC entry = GetProcAddress(standard, MAKEINTRESOURCEA(14));
    ASSERT_NE(entry, nullptr);
    win32::unregisterModule("hhctrl.ocx");
    win32::registerExport("vantrel-test-help.ocx", "#14", entry);

    setenv("VANTREL_HELP_VIEWER", "true", 1);
    setenv("VANTREL_TEST_SYSTEMROOT", "vantrel-test", 1);
    // Expands to vantrel-test-help.ocx, the name registered above.
    win32::setClassesRootValue("CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                               REG_EXPAND_SZ, "%VANTREL_TEST_SYSTEMROOT%-help.ocx");
    const bool shown = showHelpFile(m_help);
    const int opens = win32::registryOpenCount();

    // Puts the standard control back before the results are checked.
    win32::unregisterModule("vantrel-test-help.ocx");
    win32::registerExport("hhctrl.ocx", "#14", entry);
    unsetenv("VANTREL_TEST_SYSTEMROOT");
    EXPECT_TRUE(shown);
    EXPECT_EQ(opens, 1);
}
