/*
 * Exercises the message-box helper without opening a window. Some tests install a handler that
 * records each request and returns its default answer; the others remove the handler and set
 * VANTREL_NONINTERACTIVE, so that the box is printed to stderr. Handler and variable are shared by
 * the whole process, so they are put back afterwards.
 */
#include "highlevel/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
class Boxes : public ::testing::Test
{
protected:
    Boxes()
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            shown.push_back(request);
            return MessageBoxes::defaultAnswer(request);
        });
    }
    // The handler captures this object, so it must be removed before the object is gone.
    ~Boxes() override { MessageBoxes::setHandler(MessageBoxes::Handler()); }

    std::vector<MessageBoxes::Request> shown;
};

TEST_F(Boxes, AnExceptionInASlotBecomesTheVantrelErrorBox)
{
    EXPECT_FALSE(MessageBoxes::guarded(nullptr, [] { throw std::runtime_error("disk on fire"); }));
    // An int carries no message, so the box falls back to a fixed text.
    EXPECT_FALSE(MessageBoxes::guarded(nullptr, [] { throw 42; }));
    // A call that does not throw adds no request, which is why two are recorded after three calls.
    EXPECT_TRUE(MessageBoxes::guarded(nullptr, [] {}));
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Vantrel Error", shown[0].title.toStdString());
    EXPECT_EQ("disk on fire", shown[0].text.toStdString());
    EXPECT_EQ(MessageBoxes::Kind::Critical, shown[0].kind);
    EXPECT_EQ("Unknown Fatal Error", shown[1].text.toStdString());
}

TEST_F(Boxes, DefaultAnswers)
{
    EXPECT_EQ(QMessageBox::Ok, MessageBoxes::warning(nullptr, "t", "x"));
    EXPECT_EQ(QMessageBox::Yes, MessageBoxes::question(nullptr, "t", "x"));
    // An explicit default overrides the Yes that the shorter call returns.
    EXPECT_EQ(QMessageBox::No, MessageBoxes::question(nullptr, "t", "x", QMessageBox::Yes | QMessageBox::No,
                                                      QMessageBox::No));
}

TEST(BoxesUnattended, PrintTheBoxAndTakeTheDefault)
{
    MessageBoxes::setHandler(MessageBoxes::Handler()); // no test handler: the environment decides
    qputenv("VANTREL_NONINTERACTIVE", "1");
    testing::internal::CaptureStderr();
    QMessageBox::StandardButton answer =
        MessageBoxes::critical(nullptr, QStringLiteral("Vantrel Error"), QStringLiteral("Gr\u00fc\u00dfe"));
    std::string printed = testing::internal::GetCapturedStderr();
    qunsetenv("VANTREL_NONINTERACTIVE");
    EXPECT_EQ(QMessageBox::Ok, answer);
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would become part of \x9f.
    EXPECT_EQ("Vantrel Error: Gr\xc3\xbc\xc3\x9f" "e\n", printed);
}

// A box made of markup is printed as the text a person would read in it.
TEST(BoxesUnattended, MarkupIsPrintedAsItsText)
{
    MessageBoxes::setHandler(MessageBoxes::Handler());
    qputenv("VANTREL_NONINTERACTIVE", "1");
    testing::internal::CaptureStderr();
    MessageBoxes::warning(nullptr, QStringLiteral("Error Creating Log Directory"),
                          QStringLiteral("<p align=\"center\">Could not create a &amp; b.<br/>Please select "
                                         "another</p>"));
    std::string printed = testing::internal::GetCapturedStderr();
    qunsetenv("VANTREL_NONINTERACTIVE");
    // The tags are dropped, the entity becomes "&" and the line break becomes a newline.
    EXPECT_EQ("Error Creating Log Directory: Could not create a & b.\nPlease select another\n", printed);
}
}
