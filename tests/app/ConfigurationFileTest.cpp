/*
 * Checks how the configuration tree is written to a file and read back, including what is printed
 * and what stays untouched when either fails. Most tests follow one path: fill the shared
 * Configuration instance, save or write a file, change or reset the tree, load, then compare
 * values or a text dump of the tree. A key has to exist with its type before a load can give it
 * text, so tests write keys again after a reset. The fixture resets the instance around each test
 * and keeps what a load or save printed in its output member.
 */
#include "app/ChildIterator.h"
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/ValueIterator.h"
#include "tests/support/FileSizeLimit.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// Every element of the tree with its committed text, keys without elements included, so two
// dumps are equal only when values and structure are.
void dumpElement(const ValueIterator& element, const std::string& path, std::string& out)
{
    // The value is asked for only where there is one, since elements that merely group other keys
    // have none. A bare path and a path followed by "=" therefore tell a missing value from an
    // empty one.
    out += path + (element.hasValue() ? "=" + element.getString() : std::string()) + "\n";
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key) {
        int index = 0;
        if (key.valuesBegin() == key.valuesEnd())
            out += path + "/" + key.name() + " (no elements)\n";
        for (ValueIterator value = key.valuesBegin(); value != key.valuesEnd(); ++value, ++index)
            dumpElement(value, path + "/" + key.name() + "[" + std::to_string(index) + "]", out);
    }
}

std::string dumpTree()
{
    // The root name is the first line, so a load that changes only that name also makes two dumps
    // differ.
    std::string out = Configuration::instance().rootName() + "\n";
    dumpElement(Configuration::instance().rootIterator(), "", out);
    return out;
}

// The keys of the program, in the shapes they have there; the variant changes every value
// and the number of P-states per table.
void writeProgramKeys(int variant, int pstatesPerTable)
{
    Configuration& c = Configuration::instance();
    c.setRootName("XVR_Vantrel");
    c.child("version").setValue<std::string>(variant ? "3.4" : "3.3");
    c.child("syncmode").setValue<std::string>(variant ? "sequential" : "simultaneous");
    // The two variants also cover the edges of the types: a negative int here, the smallest and
    // largest 32-bit unsigned value for SyncOrder, and characters that XML must escape in the
    // logfile name.
    c.child("syncdelay").setValue<int>(variant ? 500 : -7);
    c.child("syncRandom").setValue<bool>(variant != 0);
    c.child("general").child("loggingEnabled").setValue<bool>(variant == 0);
    c.child("general").child("logfile").setValue<std::string>(variant ? "a <&> \"b\" 'c'.csv" : "x");
    c.child("cpuSettings").child("colors").child("cpu0").child("activeColor")
        .setValue<QColor>(variant ? QColor(0, 255, 0, 255) : QColor(1, 2, 3, 4));
    c.child("cpuSettings").child("colors").child("cpu1").child("errorColor")
        .setValue<QColor>(variant ? QColor(255, 0, 0, 10) : QColor(9, 9, 9, 9));
    c.child("NodeSetting").child("node0").child("SyncOrder")
        .setValue<unsigned int>(variant ? 4294967295u : 0u);
    for (unsigned int table = 0; table < 2; ++table) {
        c.child("cpuSettings").child("pstateTable").index(table).child("source")
            .setValue<std::string>(variant ? "ACPI" : "MSR");
        for (int p = 0; p < pstatesPerTable; ++p) {
            const unsigned int index = static_cast<unsigned int>(p);
            // The number encodes where it belongs: variant 1, table 1, P-state 2 gives 100 + 10 +
            // 2 = 112. A value loaded into the wrong element therefore shows up.
            c.child("cpuSettings").child("pstateTable").index(table).child("pstate").index(index)
                .child("fid").setValue<unsigned int>(variant * 100 + table * 10 + index);
            c.child("cpuSettings").child("pstateTable").index(table).child("pstate").index(index)
                .child("enabled").setValue<bool>((index + variant) % 2 == 0);
        }
    }
}

// Gives each test an empty tree and a directory of its own. The load and save helpers replace
// output on each call, so a test has to look at it before the next one.
class ConfigurationFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { Configuration::resetForTesting(); }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The assertion ends only this helper, not the test that called it; a test goes on after a
    // failed open, with the failure recorded.
    void writeFile(const QString& fileName, const QByteArray& content)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened reads as empty, so comparing with expected content also catches
    // a file that was never written.
    QByteArray readFile(const QString& fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    // The caller supplies the ConfigurationFile because a load without commit is finished later,
    // by commit or rollback on that same object.
    bool load(ConfigurationFile& file, const QString& fileName, bool commit)
    {
        ::testing::internal::CaptureStdout();
        const bool accepted = file.load(fileName, commit);
        output = ::testing::internal::GetCapturedStdout();
        return accepted;
    }

    // The ConfigurationFile is gone when this returns. A test that loads without commit through
    // here can settle pending values only through the Configuration itself.
    bool loadContent(const QByteArray& content, bool commit)
    {
        writeFile(path("in.vnx"), content);
        ConfigurationFile file;
        return load(file, path("in.vnx"), commit);
    }

    void save(const QString& fileName)
    {
        ::testing::internal::CaptureStdout();
        ConfigurationFile().save(fileName);
        output = ::testing::internal::GetCapturedStdout();
    }

    // The directory is removed together with its files when the fixture is destroyed.
    QTemporaryDir dir;
    std::string output;
    // Bound before SetUp runs and used across later resets, so the tests depend on resetForTesting
    // keeping the same object.
    Configuration& config = Configuration::instance();
};

// The keys are set in another order than they are expected in the file: names are sorted by
// character code, capitals first, so Zeta precedes general. An empty string is written as an
// opening and a closing tag, an element without a value as a single empty tag.
TEST_F(ConfigurationFileTest, SavedFileHasOneElementPerKeyIndentedByOneSpace)
{
    config.setRootName("XVR_Vantrel");
    config.child("syncdelay").setValue<int>(500);
    config.child("general").child("logfile").setValue<std::string>("");
    config.child("general").child("loggingEnabled").setValue<bool>(true);
    config.child("Zeta").child("untyped").size();
    save(path("out.vnx"));
    EXPECT_EQ("", output);
    EXPECT_EQ("<XVR_Vantrel>\n"
              " <Zeta>\n"
              "  <untyped/>\n"
              " </Zeta>\n"
              " <general>\n"
              "  <logfile></logfile>\n"
              "  <loggingEnabled>1</loggingEnabled>\n"
              " </general>\n"
              " <syncdelay>500</syncdelay>\n"
              "</XVR_Vantrel>\n",
              readFile(path("out.vnx")).toStdString());
}

TEST_F(ConfigurationFileTest, SyncDelayOf500SurvivesSaveAndLoad)
{
    config.setRootName("XVR_Vantrel");
    config.child("syncdelay").setValue<int>(500);
    save(path("out.vnx"));
    Configuration::resetForTesting();
    // The reset removed the key, and text for an unknown key is refused. Writing 0 brings the int
    // key back, with a value that differs from the expected 500.
    config.child("syncdelay").setValue<int>(0);
    ConfigurationFile file;
    ASSERT_TRUE(load(file, path("out.vnx"), true)) << output;
    EXPECT_EQ(500, config.child("syncdelay").getValue<int>());
}

TEST_F(ConfigurationFileTest, EveryValueTypeAndNestedArraysSurviveARoundTrip)
{
    writeProgramKeys(1, 3);
    const std::string saved = dumpTree();
    save(path("out.vnx"));
    ASSERT_EQ("", output);

    Configuration::resetForTesting();
    // One P-state per table is left where the file has three, so the load must add two elements to
    // each table as well as replace the values.
    writeProgramKeys(0, 1);
    // Without this check the final comparison could pass on a load that did nothing.
    ASSERT_NE(saved, dumpTree());
    ConfigurationFile file;
    ASSERT_TRUE(load(file, path("out.vnx"), true)) << output;
    EXPECT_EQ(saved, dumpTree());
    EXPECT_EQ(QColor(0, 255, 0, 255), config.child("cpuSettings").child("colors").child("cpu0")
                                          .child("activeColor").getValue<QColor>());
    EXPECT_EQ(112u, config.child("cpuSettings").child("pstateTable").index(1).child("pstate")
                        .index(2).child("fid").getValue<unsigned int>());
}

// Values and the root name both wait for the commit. Until then readers get -7 and "Other",
// although the load has already been accepted.
TEST_F(ConfigurationFileTest, LoadFillsPendingCopiesUntilCommit)
{
    writeProgramKeys(1, 2);
    save(path("out.vnx"));
    Configuration::resetForTesting();
    writeProgramKeys(0, 2);
    config.setRootName("Other");

    ConfigurationFile file;
    ASSERT_TRUE(load(file, path("out.vnx"), false)) << output;
    EXPECT_EQ(-7, config.child("syncdelay").getValue<int>());
    EXPECT_EQ("Other", config.rootName());
    file.commit();
    EXPECT_EQ(500, config.child("syncdelay").getValue<int>());
    EXPECT_EQ("XVR_Vantrel", config.rootName());
}

// The main window refuses a loaded file whose colour count does not match the processors and
// rolls it back: the tree must be as before, without the elements the file added.
TEST_F(ConfigurationFileTest, RollbackAfterAnAcceptedLoadRestoresTheTreeAsItWas)
{
    writeProgramKeys(1, 3);
    // This key is missing from the tree the file is later loaded into, so the rollback has to
    // remove a whole added branch and not just extra P-states.
    config.child("extra").child("untyped").size();
    save(path("out.vnx"));
    Configuration::resetForTesting();
    writeProgramKeys(0, 1);
    const std::string before = dumpTree();
    // The size is 1 here while the file holds three. It is compared separately to show that the
    // count seen through the key is restored too.
    const unsigned int pstatesBefore = config.child("cpuSettings").child("pstateTable").child("pstate").size();

    ConfigurationFile file;
    ASSERT_TRUE(load(file, path("out.vnx"), false)) << output;
    file.rollback();
    EXPECT_EQ(before, dumpTree());
    EXPECT_EQ(pstatesBefore, config.child("cpuSettings").child("pstateTable").child("pstate").size());
    // A pending value that survived the rollback would be invisible in the dump until a commit, so
    // the tree is compared once more after one.
    config.commit();
    EXPECT_EQ(before, dumpTree());
}

TEST_F(ConfigurationFileTest, ALoadWithCommitIsCommittedAtOnce)
{
    config.child("syncdelay").setValue<int>(1);
    ASSERT_TRUE(loadContent("<XVR_Vantrel><syncdelay>2</syncdelay></XVR_Vantrel>", true)) << output;
    EXPECT_EQ(2, config.child("syncdelay").getValue<int>());
}

// The name of the root element is taken over, not checked: the file's name replaces the one set
// here and becomes the root tag of the next save.
TEST_F(ConfigurationFileTest, AnyRootNameLoadsAndIsUsedByLaterSaves)
{
    config.setRootName("XVR_Vantrel");
    config.child("syncdelay").setValue<int>(1);
    ASSERT_TRUE(loadContent("<Elsewhere><syncdelay>3</syncdelay></Elsewhere>", true)) << output;
    EXPECT_EQ("Elsewhere", config.rootName());
    save(path("out.vnx"));
    EXPECT_TRUE(readFile(path("out.vnx")).startsWith("<Elsewhere>\n"));
}

// Position is counted per tag, so the x between the P-states does not shift them: 10, 11 and 12 go
// to indexes 0, 1 and 2, and the array grows from two to three. A later file with only two
// P-states changes those two and leaves index 2 at 12, because this array is not file-only.
TEST_F(ConfigurationFileTest, ElementsMatchTreeElementsByPositionPerTag)
{
    for (unsigned int i = 0; i < 2; ++i)
        config.child("t").child("pstate").index(i).setValue<int>(static_cast<int>(i));
    ASSERT_TRUE(loadContent("<R><t><pstate>10</pstate><x/><pstate>11</pstate><pstate>12</pstate></t></R>",
                            true))
        << output;
    EXPECT_EQ(3u, config.child("t").child("pstate").size());
    EXPECT_EQ(10, config.child("t").child("pstate").index(0).getValue<int>());
    EXPECT_EQ(12, config.child("t").child("pstate").index(2).getValue<int>());

    ASSERT_TRUE(loadContent("<R><t><pstate>20</pstate><pstate>21</pstate></t></R>", true)) << output;
    EXPECT_EQ(3u, config.child("t").child("pstate").size());
    EXPECT_EQ(21, config.child("t").child("pstate").index(1).getValue<int>());
    EXPECT_EQ(12, config.child("t").child("pstate").index(2).getValue<int>());
}

// An element without text assigns nothing, so the logfile keeps its value. An unknown key is
// accepted as long as it brings no text: the two neverWritten elements make an array of two that
// has no value to read.
TEST_F(ConfigurationFileTest, EmptyElementsLeaveValuesAndAddUntypedKeys)
{
    config.child("general").child("logfile").setValue<std::string>("keep.csv");
    ASSERT_TRUE(loadContent("<R><general><logfile></logfile></general><neverWritten/>"
                            "<neverWritten><deeper/></neverWritten></R>",
                            true))
        << output;
    EXPECT_EQ("keep.csv", config.child("general").child("logfile").getValue<std::string>());
    EXPECT_EQ(2u, config.child("neverWritten").size());
    EXPECT_THROW(config.child("neverWritten").getValue<std::string>(), ConfigException);
    config.rollback();
}

// A key path that only files give values to keeps none from before a load: an element the
// file leaves out has no value afterwards; one the file holds takes it. Other keys keep theirs.
// A rollback brings the values from before the load back.
TEST_F(ConfigurationFileTest, FileOnlyKeysTakeTheirValuesFromTheLoadedFileAlone)
{
    for (unsigned int i = 0; i < 3; ++i) {
        config.child("t").child("pstate").index(i).child("index").setValue<unsigned int>(i + 5);
        config.child("t").child("pstate").index(i).child("fid").setValue<unsigned int>(i);
    }
    // The mark applies to the key path, not to one element: set through pstate without an index,
    // it also governs the index key of elements 1 and 2, as the checks below show.
    config.child("t").child("pstate").child("index").setFileOnly();
    const std::string before = dumpTree();
    const QByteArray content = "<R><t><pstate><index>9</index><fid>7</fid></pstate><pstate><fid>8</fid></pstate></t></R>";
    writeFile(path("in.vnx"), content);
    ConfigurationFile file;
    // Loading without commit and rolling back first shows that the dropped values 5, 6 and 7
    // return; the same content is then loaded for good.
    ASSERT_TRUE(load(file, path("in.vnx"), false)) << output;
    file.rollback();
    EXPECT_EQ(before, dumpTree());

    ASSERT_TRUE(loadContent(content, true)) << output;
    EXPECT_EQ(9u, config.child("t").child("pstate").index(0).child("index").getValue<unsigned int>());
    EXPECT_THROW(config.child("t").child("pstate").index(1).child("index").getValue<unsigned int>(), ConfigException);
    config.rollback();
    // The file has no third P-state at all, yet that element's index loses its value too. Its fid,
    // an ordinary key, stays at 2.
    EXPECT_THROW(config.child("t").child("pstate").index(2).child("index").getValue<unsigned int>(), ConfigException);
    config.rollback();
    EXPECT_EQ(8u, config.child("t").child("pstate").index(1).child("fid").getValue<unsigned int>());
    EXPECT_EQ(2u, config.child("t").child("pstate").index(2).child("fid").getValue<unsigned int>());
}

// A file-only array holds, after a load, the elements the file gives it and no others, also
// when it held more before; a rollback brings them back.
TEST_F(ConfigurationFileTest, FileOnlyArrayHoldsTheLoadedElementsAlone)
{
    for (unsigned int i = 0; i < 3; ++i)
        config.child("t").child("pstate").index(i).child("fid").setValue<unsigned int>(i);
    // Here the array itself is marked, not a key inside it. The two elements the file lacks
    // disappear, so the size falls from 3 to 1.
    config.child("t").child("pstate").setFileOnly();
    const std::string before = dumpTree();
    const QByteArray content = "<R><t><pstate><fid>7</fid></pstate></t></R>";
    writeFile(path("in.vnx"), content);
    ConfigurationFile file;
    ASSERT_TRUE(load(file, path("in.vnx"), false)) << output;
    file.rollback();
    EXPECT_EQ(before, dumpTree());

    ASSERT_TRUE(loadContent(content, true)) << output;
    EXPECT_EQ(1u, config.child("t").child("pstate").size());
    EXPECT_EQ(7u, config.child("t").child("pstate").index(0).child("fid").getValue<unsigned int>());
}

// The line breaks and indentation between elements must not count as text outside a key, which
// would have the file refused. The two keys are written first so that they exist as strings.
TEST_F(ConfigurationFileTest, WindowsLineEndingsAreRead)
{
    config.child("syncmode").setValue<std::string>("");
    config.child("general").child("logfile").setValue<std::string>("");
    ASSERT_TRUE(loadContent("<XVR_Vantrel>\r\n <general>\r\n  <logfile>a.csv</logfile>\r\n"
                            " </general>\r\n <syncmode>random</syncmode>\r\n</XVR_Vantrel>\r\n",
                            true))
        << output;
    EXPECT_EQ("a.csv", config.child("general").child("logfile").getValue<std::string>());
    EXPECT_EQ("random", config.child("syncmode").getValue<std::string>());
}

// One refused document. The message is only a prefix, so cases whose full wording depends on the
// parser or the value's type can give just its fixed part.
struct Refusal
{
    const char* what;
    QByteArray content;
    std::string message;  // the start of what is printed
};

// GoogleTest finds this overload through the namespace of Refusal, so it has to stay beside the
// type. A failing case is then shown by its description and not by its raw bytes.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.what;
}

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in that base a second time.
class ConfigurationFileRefusalTest : public ConfigurationFileTest,
                                     public ::testing::WithParamInterface<Refusal>
{
};

// Every refusal leaves the tree as it was, even when the file had already changed values and
// added elements before the refused part.
TEST_P(ConfigurationFileRefusalTest, RefusedFileLeavesTheTreeUnchanged)
{
    // Two P-states per table are fewer than the three in VALID_PART, so a refused file may already
    // have added an element.
    writeProgramKeys(0, 2);
    const std::string before = dumpTree();

    EXPECT_FALSE(loadContent(GetParam().content, false));
    EXPECT_EQ(GetParam().message, output.substr(0, GetParam().message.size())) << output;
    EXPECT_EQ('\n', output.back());
    EXPECT_EQ(before, dumpTree());
    // The load ran without commit, so leftovers would still be pending. The commit exposes them to
    // the second comparison.
    config.commit();
    EXPECT_EQ(before, dumpTree());
}

// Accepted content placed before the faulty part. It changes syncdelay from -7 to 99, adds a third
// P-state and creates a new key, which gives the refusal something to undo.
const char* const VALID_PART = "<syncdelay>99</syncdelay><cpuSettings><pstateTable><pstate/>"
                               "<pstate/><pstate><fid>1</fid></pstate></pstateTable></cpuSettings>"
                               "<added/>";

QByteArray withValidPart(const char* tail)
{
    return QByteArray("<XVR_Vantrel>") + VALID_PART + tail + "</XVR_Vantrel>";
}

// The outermost element counts as the root when the text is used by itself, so a depth of 3 gives
// a root with two levels below it. Wrapped in another element, all the levels lie below the root.
std::string deepDocument(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// The cases show how strict conversion is: blanks, trailing text, the word true for a bool and a
// tag in different case are all refused. The large case puts 4 << 20 = 4194304 characters into a
// comment, so the tags around it carry the file past the size limit although the comment holds no
// value.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ConfigurationFileRefusalTest,
    ::testing::Values(
        Refusal{"unknown key with text", withValidPart("<bogus>1</bogus>"),
                "Config exception: Key bogus is not one this machine's configuration holds.\n"},
        Refusal{"text in the root", withValidPart("stray"),
                "Config exception: The file holds text outside any key.\n"},
        Refusal{"bool text true", withValidPart("<general><loggingEnabled>true</loggingEnabled></general>"),
                "Config exception: "},
        Refusal{"minus one for unsigned",
                withValidPart("<NodeSetting><node0><SyncOrder>-1</SyncOrder></node0></NodeSetting>"),
                "Config exception: "},
        Refusal{"int with trailing text", withValidPart("<syncdelay>5 ms</syncdelay>"),
                "Config exception: Key syncdelay cannot take the value \"5 ms\".\n"},
        Refusal{"int with a blank", withValidPart("<syncdelay> 5</syncdelay>"), "Config exception: "},
        Refusal{"colour with blanks",
                withValidPart("<cpuSettings><colors><cpu0><activeColor>0, 255, 0, 255</activeColor>"
                              "</cpu0></colors></cpuSettings>"),
                "Config exception: "},
        Refusal{"case of a tag differs", withValidPart("<SyncDelay>5</SyncDelay>"),
                "Config exception: Key SyncDelay is not one this machine's configuration holds.\n"},
        Refusal{"not well-formed", "<XVR_Vantrel><syncdelay>5</syncDelay></XVR_Vantrel>",
                "XML Loading Error (line: 1 column: "},
        Refusal{"empty file", "", "XML Loading Error (line: "},
        Refusal{"nested too deeply", QByteArray::fromStdString(deepDocument(100000)),
                "Config exception: Configuration elements are nested too deeply.\n"},
        Refusal{"larger than any file the program saves",
                withValidPart(("<!--" + std::string(4 << 20, 'x') + "-->").c_str()),
                "Configuration file is too large: "}));

// The program's keys lie a few levels deep; far deeper files are refused before they can
// cost minutes or the stack.
TEST_F(ConfigurationFileTest, NestingUpTo64LevelsBelowTheRootIsRead)
{
    const QByteArray nested64 = QByteArray::fromStdString("<R>" + deepDocument(64) + "</R>");
    EXPECT_TRUE(loadContent(nested64, true)) << output;
    // Without the reset the second document would meet the 64 levels the first load committed, and
    // not an empty tree.
    Configuration::resetForTesting();
    const QByteArray nested65 = QByteArray::fromStdString("<R>" + deepDocument(65) + "</R>");
    EXPECT_FALSE(loadContent(nested65, true));
    EXPECT_EQ("Config exception: Configuration elements are nested too deeply.\n", output);
}

// A device has no size to check beforehand and never ends: no more than the limit and one
// byte is read, and the file is refused as too large, the tree untouched.
TEST_F(ConfigurationFileTest, ADeviceWithoutEndIsReadOnlyUpToTheSizeLimit)
{
    config.child("syncdelay").setValue<int>(7);
    const std::string before = dumpTree();
    ConfigurationFile file;
    // Even a load that asks for a commit must leave the tree alone when it is refused.
    EXPECT_FALSE(load(file, QStringLiteral("/dev/zero"), true));
    EXPECT_EQ("Configuration file is too large: /dev/zero holds more than 4194304 bytes; a configuration file "
              "holds at most 4194304.\n",
              output);
    EXPECT_EQ(before, dumpTree());
}

TEST_F(ConfigurationFileTest, MissingFileIsReportedWithTheReason)
{
    ConfigurationFile file;
    EXPECT_FALSE(load(file, path("missing.vnx"), true));
    EXPECT_EQ("Could not open file " + path("missing.vnx").toStdString() + ": No such file or directory\n", output);
}

// The missing directories are not created by a save, so the open fails with the system's reason
// and no file appears.
TEST_F(ConfigurationFileTest, SavingToAnUnwritablePathReportsItAndWritesNothing)
{
    config.setRootName("R");
    config.child("syncdelay").setValue<int>(1);
    const QString target = path("no/such/dir/out.vnx");
    save(target);
    EXPECT_EQ("Could not open file " + target.toStdString() + ": No such file or directory\n", output);
    EXPECT_FALSE(QFile::exists(target));
}

// Clearing the array leaves a key with zero elements, which has nothing to write. That differs
// from an element without a value, which is saved as an empty tag.
TEST_F(ConfigurationFileTest, KeyWithoutElementsIsNotWritten)
{
    config.setRootName("R");
    config.child("pstateTable").setValue<int>(1);
    config.child("pstateTable").clear();
    config.child("kept").setValue<int>(2);
    save(path("out.vnx"));
    EXPECT_EQ("<R>\n <kept>2</kept>\n</R>\n", readFile(path("out.vnx")).toStdString());
}

// A value written with another type than its key's has no text form; the save reports it
// and leaves the previous file intact rather than writing one that cannot be loaded.
TEST_F(ConfigurationFileTest, SaveThatCannotConvertAValueKeepsThePreviousFile)
{
    writeFile(path("out.vnx"), "previous");
    config.setRootName("R");
    config.child("syncdelay").setValue<int>(1);
    // The second write is accepted although the key was first written as an int; the mismatch
    // comes to light only when the save turns the value into text. That conversion has to be over
    // before the old file is replaced.
    config.child("syncdelay").setValue<bool>(true);
    save(path("out.vnx"));
    EXPECT_EQ(0u, output.find("Config exception: ")) << output;
    EXPECT_EQ("previous", readFile(path("out.vnx")).toStdString());
}

// A save writes committed values: the pending syncmode is absent from the file and is still only
// pending afterwards.
TEST_F(ConfigurationFileTest, SaveNeverChangesTheTree)
{
    writeProgramKeys(1, 2);
    config.child("syncmode").setTempValue<std::string>("pending");
    const std::string before = dumpTree();
    save(path("out.vnx"));
    EXPECT_EQ(before, dumpTree());
    EXPECT_EQ(std::string::npos, readFile(path("out.vnx")).toStdString().find("pending"));
    config.rollback();
}

// A save that cannot write the whole file leaves the earlier one as it was and says why: a
// disk that fills (here a file-size limit smaller than the new file) and a file the user made
// read-only.
TEST_F(ConfigurationFileTest, ASaveThatCannotWriteEverythingKeepsTheEarlierFileAndSaysWhy)
{
    const QString target = path("saved.vnx");
    // The earlier content is longer than the 4096-byte limit, so a file that was cut off or partly
    // overwritten cannot be mistaken for it.
    const QByteArray earlier(20000, 'e');
    struct Case
    {
        const char* what;
        rlim_t limit;     // 0: none
        mode_t mode;
        const char* line; // on standard output, after "<file>: "
        const char* reason;
    };
    const Case cases[] = {
        {"file too large", 4096, 0644, "Could not write file ", "File too large"},
        {"read-only file", 0, 0444, "Could not open file ", "Permission denied"},
    };
    for (const Case& c : cases) {
        Configuration::resetForTesting();
        // 400 P-states in each of two tables make the new file far larger than 4096 bytes, so the
        // limit is reached while writing.
        writeProgramKeys(1, 400);
        QFile::remove(target);
        writeFile(target, earlier);
        ASSERT_EQ(::chmod(target.toLocal8Bit().constData(), c.mode), 0);

        ConfigurationFile file;
        bool saved = true;
        ::testing::internal::CaptureStdout();
        {
            // The inner block ends the limit right after the save, before the test collects the
            // output and goes on with its own files. A limit of 0 creates no object.
            std::unique_ptr<FileSizeLimit> full(c.limit ? new FileSizeLimit(c.limit) : nullptr);
            saved = file.save(target);
        }
        output = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE(saved) << c.what;
        EXPECT_EQ(c.line + target.toStdString() + ": " + c.reason + "\n", output) << c.what;
        // The printed line and errorText word the failure differently but must give the same
        // system reason.
        EXPECT_EQ("Could not save configuration to " + target + ": " + c.reason, file.errorText()) << c.what;
        EXPECT_TRUE(readFile(target) == earlier) << c.what;
        struct stat after;
        ASSERT_EQ(::stat(target.toLocal8Bit().constData(), &after), 0);
        // The mask drops the file type bits and keeps the permissions, so a regular file with
        // 0100644 compares as 0644. A failed save must not alter the mode either.
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
        // Hidden files are listed too, so a temporary file left beside the target would fail this
        // check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("saved.vnx")) << c.what;
        ::chmod(target.toLocal8Bit().constData(), 0644);
    }
}

} // namespace

namespace {

// A key the program keeps once may not come twice; a list (a key the program numbers) may hold
// many elements, each of whose keys comes once. The first repeat is named by its path.
TEST_F(ConfigurationFileTest, AKeyGivenTwiceIsFoundUnlessTheProgramNumbersIt)
{
    config.setRootName("XVR_Vantrel");
    config.child("syncmode").setValue<std::string>("Sequential");
    // Writing through index() is what makes table, row and their elements numbered; syncmode and
    // DID are written without it and may come once per parent.
    config.child("table").index(0).child("row").index(0).child("DID").setValue<unsigned int>(1);
    const QByteArray rows = "<table><row><DID>1</DID></row><row><DID>2</DID></row></table>"
                            "<table><row><DID>3</DID></row></table>";
    struct Case
    {
        QByteArray content;
        std::string repeated;
    };
    // The first document repeats only numbered keys, and DID comes once in each row, so the result
    // is empty. In the third, DID is doubled in the second row of the second table; counted from
    // 0, that is table[1]/row[1]/DID.
    for (const Case& c : {Case{"<XVR_Vantrel><syncmode>a</syncmode>" + rows + "</XVR_Vantrel>", ""},
                          Case{"<XVR_Vantrel><syncmode>a</syncmode><syncmode>b</syncmode></XVR_Vantrel>", "syncmode"},
                          Case{"<XVR_Vantrel><table/><table><row/><row><DID>1</DID><DID>2</DID></row></table>"
                               "</XVR_Vantrel>",
                               "table[1]/row[1]/DID"}}) {
        SCOPED_TRACE(c.content.toStdString());
        // The load commits and adds elements, so the tree is copied first and swapped back at the
        // end, and each document meets the same keys.
        Configuration::Array before = config.copyTree();
        ASSERT_TRUE(loadContent(c.content, true)) << output;
        // The load accepts a repeated key; finding it is a separate question, asked of the
        // Configuration after the load.
        EXPECT_EQ(config.firstRepeatedKey(), c.repeated);
        config.swapTree(before);
    }
}

} // namespace
