/*
 * Checks the command-line dialog in its two uses, as a help page when the message is empty and as
 * an error display otherwise, and the function that shows it. Most tests build the dialog directly
 * and find its widgets by object name, so those names are part of what is tested. The last two go
 * through showCommandlineDialog, first with an installed runner and then with a real modal loop.
 */
#include "app/CommandlineErrorDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Gives null when no child has this type and name, so a renamed widget surfaces as a null pointer,
// not as a text mismatch.
QLabel* label(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(name);
}

QTextBrowser* helpPage(QDialog& dialog)
{
    return dialog.findChild<QTextBrowser*>("m_help");
}

// The character format of the first occurrence of `text` on the help page.
QTextCharFormat formatOf(QDialog& dialog, const QString& text)
{
    QTextDocument* document = helpPage(dialog)->document();
    // The search begins at the top and ignores case, so a test must pick text whose first match is
    // the one it means.
    QTextCursor found = document->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(document);
    // charFormat describes the character before the cursor. One step past the start of the match
    // reads its first character; the start itself could give the format of the text ahead of it.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

bool isBold(const QTextCharFormat& format)
{
    // Weights between Normal and Bold, such as DemiBold, also count.
    return format.fontWeight() > QFont::Normal;
}

TEST(CommandlineErrorDialogTest, EmptyMessageShowsTheHelpPageAlone)
{
    CommandlineErrorDialog dialog(QString(), nullptr);
    // A widget is visible only once its window is shown. Without this call the two label checks
    // below would pass even if the labels were not hidden.
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Commandline Parameters");
    EXPECT_FALSE(label(dialog, "m_errorLabel")->isVisible());
    EXPECT_FALSE(label(dialog, "m_error")->isVisible());
    EXPECT_TRUE(helpPage(dialog)->isVisible());
    dialog.close();
}

TEST(CommandlineErrorDialogTest, MessageStandsBesideTheRedErrorLabel)
{
    CommandlineErrorDialog dialog("Unknown command: -bogus", nullptr);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Commandline Error");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.objectName(), "CommandlineErrorView");
    QLabel* errorLabel = label(dialog, "m_errorLabel");
    QLabel* error = label(dialog, "m_error");
    // Stops the test here if a label is missing, because the lines below dereference both.
    ASSERT_TRUE(errorLabel && error);
    EXPECT_TRUE(errorLabel->isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(errorLabel->text(), "Error: ");
    EXPECT_EQ(error->text(), "Unknown command: -bogus");
    EXPECT_TRUE(error->wordWrap());
    // Both labels must look alike. A palette holds a separate colour per group, so red is checked
    // for active and inactive windows and grey for the disabled state.
    for (QLabel* l : {errorLabel, error}) {
        EXPECT_TRUE(l->font().bold());
        const QPalette& palette = l->palette();
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::WindowText), QColor(118, 116, 108));
    }
    dialog.close();
}

TEST(CommandlineErrorDialogTest, MessageIsShownAsPlainText)
{
    CommandlineErrorDialog dialog("Unknown command: <b>x</b>", nullptr);

    // text() returns the raw string whatever the format, so this line is the one that proves the
    // tags are not rendered. With automatic detection the label would show a bold x.
    EXPECT_EQ(label(dialog, "m_error")->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(dialog, "m_error")->text(), "Unknown command: <b>x</b>");
}

TEST(CommandlineErrorDialogTest, HelpPageListsEveryOptionWithItsText)
{
    CommandlineErrorDialog dialog(QString(), nullptr);
    // Plain text drops the formatting and puts a newline between paragraphs, so the expected
    // strings also fix the paragraph structure, blank lines included.
    const QString text = helpPage(dialog)->toPlainText();

    EXPECT_TRUE(text.startsWith("Commandline Parameters\n"
                                "Commandline parameters are not case sensitive except when filenames "
                                "are specified on systems with case sensitive filenaming.\n\n"));
    // Each entry covers the option line, its description and the blank line after it.
    const char* const entries[] = {
        "-high | -h\nForces each processor into its highest performance state.\n\n",
        "-low | -l\nForces each processor into its lowest performance state.\n\n",
        "-mode | -m mode_name [n,n,n]\nSets the transition order. Valid mode names are: \"up,\" "
        "\"down,\" \"random\" and \"custom\". The \"custom\" mode must be followed by a list of "
        "PState indexes separated by commas only; spaces are not allowed.\nLegacy modes "
        "\"sequentialup,\" \"sequentialdown,\" and \"ordered\" may be used in place of \"up,\" "
        "\"down,\" and \"custom\" respectively. The legacy mode \"immediate\" is no longer "
        "supported.\n\n",
        "-sync | -s mode_name\nSets the synchronization mode. Valid mode names are: "
        "\"simultaneous,\" \"sequential,\" \"all-combinations\" and \"unsynchronized.\"\n\n",
        "-delay | -d milliseconds\nSets the delay between transitions in milliseconds. Both the "
        "global synchronized delay and the unsynchronized delay for all cores will be set to the "
        "specified delay.\n\n",
        "-run | -r [milliseconds]\nCauses Vantrel to run the test on all processors. If the "
        "optional run time is specified, in milliseconds, the run will be stopped after that time "
        "has elapsed.\n\n",
        "-loop count\nCauses Vantrel to run the test for at least the number of loops specified. "
        "One loop is defined as the core returning to the PState on which it started. One or more "
        "cores may continue transitioning after the specified number of loops have completed.\n\n",
        "-quit | -q\nCauses Vantrel to exit after the specified number of loops have been "
        "completed or the specified run time has elapsed. If -loop or -run are not specified, or "
        "-run is specified without a duration, this command has no effect.\n\n",
        "-log file\nSpecifies the log file to use when executing the test. This log file will "
        "continue to be used after the test has completed executing, so manually starting another "
        "test without changing the log file will overwrite the previous log.\n\n",
        "-logenable [0,1]\nSpecifies whether logging is enabled or not. By default logging is "
        "enabled. If zero is specified logging would be disabled. 1 would mean logging is "
        "enabled.\n\n",
        "-load file\nLoads the specified configuration file on startup.\n\n",
    };
    // The order of these entries is not checked. Streaming the entry names the one that is absent,
    // and the loop goes on to report the others.
    for (const char* entry : entries)
        EXPECT_TRUE(text.contains(entry)) << entry;
    // The help option closes the page with no blank line after it, which is why it is checked
    // apart from the list.
    EXPECT_TRUE(text.endsWith("-help | -?\nDisplays this help dialog."));
}

TEST(CommandlineErrorDialogTest, HelpPageFormatsTitleOptionsAndPlaceholders)
{
    CommandlineErrorDialog dialog(QString(), nullptr);

    // The sentence below the title begins with the same words apart from case, so the title is
    // found only because it comes first.
    const QTextCharFormat title = formatOf(dialog, "Commandline Parameters");
    EXPECT_TRUE(isBold(title));
    EXPECT_TRUE(title.fontUnderline());
    const QTextCharFormat option = formatOf(dialog, "-delay | -d");
    EXPECT_TRUE(isBold(option));
    EXPECT_FALSE(option.fontItalic());
    const QTextCharFormat placeholder = formatOf(dialog, "mode_name [n,n,n]");
    EXPECT_TRUE(isBold(placeholder));
    EXPECT_TRUE(placeholder.fontItalic());
    // These words lie inside the description of -mode, so this covers emphasis within running
    // text.
    EXPECT_TRUE(isBold(formatOf(dialog, "commas only")));
    const QTextCharFormat body = formatOf(dialog, "Loads the specified");
    EXPECT_FALSE(isBold(body));
    EXPECT_FALSE(body.fontItalic());
    EXPECT_DOUBLE_EQ(body.fontPointSize(), 8.0);
}

TEST(CommandlineErrorDialogTest, OkAcceptsTheDialog)
{
    CommandlineErrorDialog dialog("Unknown command: x", nullptr);
    // The dialog has to be visible first, or the final check that it was hidden would prove
    // nothing.
    dialog.show();
    QPushButton* ok = dialog.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");

    // click() runs the connected slots before it returns, so the result can be checked without an
    // event loop.
    ok->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// The installed runner stands in for the person who would close the dialog.
TEST(CommandlineErrorDialogTest, ShowRunsTheDialogThroughTheRunner)
{
    QString seenTitle;
    QString seenMessage;
    bool wasModal = false;
    // The runner gets the dialog in place of a modal loop, so nothing blocks. It copies what it
    // sees into locals, because the dialog is out of reach once the call returns.
    setCommandlineDialogRunner([&](QDialog& dialog) {
        seenTitle = dialog.windowTitle();
        seenMessage = dialog.findChild<QLabel*>("m_error")->text();
        wasModal = dialog.isModal();
        return static_cast<int>(QDialog::Accepted);
    });
    showCommandlineDialog("Unknown command: -x", nullptr);
    // The installed runner outlives this test while its captures refer to locals here. Resetting
    // it keeps later calls from using dead variables and gives the next test its modal loop.
    setCommandlineDialogRunner(ModalDialogRunner());

    EXPECT_EQ(seenTitle, "Commandline Error");
    EXPECT_EQ(seenMessage, "Unknown command: -x");
    EXPECT_TRUE(wasModal);
}

// Without a runner the dialog runs modally until it is closed; a timer answers it here.
TEST(CommandlineErrorDialogTest, ShowWithoutRunnerReturnsWhenTheDialogIsClosed)
{
    QString seenTitle;
    int attempts = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Null until the dialog is up. Such ticks count as attempts, and at 10 ms each the
        // fallback starts after about five seconds.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            // Only this branch records the title, so if the fallback closes the dialog, the final
            // comparison fails with an empty string.
            seenTitle = dialog->windowTitle();
            dialog->accept();
        } else if (++attempts > 500) {
            // Never leave the test waiting: close whatever dialog is up.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
        }
    });
    // The timer must run before the blocking call below; its slot is then served by the dialog's
    // own event loop.
    answer.start();
    showCommandlineDialog(QString(), nullptr);
    answer.stop();

    EXPECT_EQ(seenTitle, "Commandline Parameters");
}

} // namespace
