/*
 * Damages one saved configuration document at random, loads the result, and checks that the
 * configuration tree reads the same afterwards. writeKeys fills the shared Configuration instance,
 * a save of it gives the seed document, and mutate starts from that same seed in each round, so
 * damage does not build up. dumpTree turns the tree into text, once before the loop and again
 * after each round, for comparison. The tree itself is carried over from round to round, so the
 * test stops at the first difference.
 */
#include "app/ChildIterator.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/ValueIterator.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

void dumpElement(const ValueIterator& element, const std::string& path, std::string& out)
{
    out += path + (element.hasValue() ? "=" + element.getString() : std::string()) + "\n";
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key) {
        int index = 0;
        // A key without elements gets a line of its own; otherwise its appearance or loss would
        // leave the dump unchanged.
        if (key.valuesBegin() == key.valuesEnd())
            out += path + "/" + key.name() + " (no elements)\n";
        for (ValueIterator value = key.valuesBegin(); value != key.valuesEnd(); ++value, ++index)
            dumpElement(value, path + "/" + key.name() + "[" + std::to_string(index) + "]", out);
    }
}

std::string dumpTree()
{
    std::string out = Configuration::instance().rootName() + "\n";
    dumpElement(Configuration::instance().rootIterator(), "", out);
    return out;
}

void writeKeys()
{
    Configuration& c = Configuration::instance();
    c.setRootName("XVR_Vantrel");
    c.child("version").setValue<std::string>("3.4");
    c.child("syncdelay").setValue<int>(500);
    c.child("syncRandom").setValue<bool>(true);
    c.child("general").child("logfile").setValue<std::string>("VantrelLog.csv");
    c.child("cpuSettings").child("colors").child("cpu0").child("activeColor")
        .setValue<QColor>(QColor(0, 255, 0, 255));
    c.child("NodeSetting").child("node0").child("SyncOrder").setValue<unsigned int>(3);
    for (unsigned int p = 0; p < 3; ++p)
        c.child("cpuSettings").child("pstateTable").child("pstate").index(p).child("fid")
            .setValue<unsigned int>(p);
    // Asking for the size is enough to create the key, so the tree also holds an element without a
    // value.
    c.child("cpuSettings").child("pstateTable").child("untyped").size();
}

// Pieces of XML that make mutations reach the interesting paths of the parser and the loader.
const std::vector<std::string> TOKENS = {
    "<", ">", "/>", "</", "&amp;", "&#0;", "&#x110000;", "&undefined;", "<![CDATA[1]]>", "]]>",
    "<!-- c -->", "<?pi x?>", "<!DOCTYPE R [<!ENTITY e \"<syncdelay>1</syncdelay>\">]>", "&e;",
    "<syncdelay>", "</syncdelay>", "<pstate>", "</pstate>", "<fid>-1</fid>", "<bogus>1</bogus>",
    "<general/>", "x:y", "xmlns:x=\"u\"", " a=\"1\"", "\r\n", "\xff\xfe", "\xc3\x28", "0,255,0,255",
    "4294967296", "-2147483649", "1", "0", " ",
};

// Well-formed pieces, inserted where an element starts: they keep many documents parseable
// so that the loader's own rules get exercised, not only the parser's.
const std::vector<std::string> ELEMENTS = {
    "<syncdelay>-12</syncdelay>", "<syncdelay/>", "<syncRandom>0</syncRandom>",
    "<pstate><fid>7</fid></pstate>", "<pstate/>", "<bogus/>", "<bogus><deeper/></bogus>",
    "<activeColor>1;2;3;4</activeColor>", "<SyncOrder>4294967295</SyncOrder>", "<logfile/>",
    "<general><logfile>b.csv</logfile></general>", "<!-- comment -->", "<version>9</version>",
};

// Returns the position of a random '<', those of closing tags included. The search starts at 1 so
// that nothing is inserted before the root's own tag: with tags at 0, 3 and 7 the choice is 3 or
// 7. Text with no such position gives 0.
std::size_t elementStart(const std::string& text, std::mt19937& random)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == '<')
            starts.push_back(i);
    return starts.empty() ? 0 : starts[random() % starts.size()];
}

std::string mutate(std::string text, std::mt19937& random)
{
    // Half the calls insert whole elements, and three quarters of those return at once, so about 3
    // in 8 documents carry nothing but well-formed additions. The others go on to the byte-level
    // damage below.
    if (random() % 2 == 0) {
        const int insertions = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < insertions; ++i)
            text.insert(elementStart(text, random), ELEMENTS[random() % ELEMENTS.size()]);
        if (random() % 4 != 0)
            return text;
    }
    const int mutations = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < mutations; ++m) {
        // The position may equal the size, which lets insertions append. Overwriting has to
        // exclude that case, while erase accepts it and removes nothing.
        const std::size_t pos = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
        case 0:
            if (pos < text.size())
                text[pos] = static_cast<char>(random() % 256);
            break;
        case 1:
            text.insert(pos, 1, static_cast<char>(random() % 256));
            break;
        case 2:
            text.erase(pos, random() % 16);
            break;
        case 3: {
            const std::size_t from = text.empty() ? 0 : random() % text.size();
            const std::string piece = text.substr(from, random() % 64);
            text.insert(pos, piece);
            break;
        }
        // Covers two of the six draws, so tokens come up twice as often as any other single kind
        // of damage.
        default:
            text.insert(pos, TOKENS[random() % TOKENS.size()]);
            break;
        }
    }
    return text;
}

// Arbitrary bytes never crash or hang the loader, and whatever it does, a rollback of an
// accepted file or the refusal of a bad one leaves the tree exactly as it was.
TEST(ConfigurationFileFuzzTest, MutatedFilesNeverChangeTheTreeAfterRefusalOrRollback)
{
    Configuration::resetForTesting();
    writeKeys();
    const std::string before = dumpTree();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath("base.vnx");
    const QString input = dir.filePath("input.vnx");
    ::testing::internal::CaptureStdout();
    ConfigurationFile().save(base);
    ::testing::internal::GetCapturedStdout();
    QFile baseFile(base);
    ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly));
    const std::string seedDocument = baseFile.readAll().toStdString();
    ASSERT_FALSE(seedDocument.empty());

    // The fixed seed makes a failing round come back when the same build runs again.
    std::mt19937 random(20261216);
    const int rounds = 3000;
    int accepted = 0;
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < rounds; ++round) {
        const std::string document = mutate(seedDocument, random);
        {
            // The block closes the file, and so flushes it, before the loader opens it.
            QFile file(input);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(document.data(), static_cast<qint64>(document.size()));
        }
        ConfigurationFile file;
        if (file.load(input, false)) {
            ++accepted;
            file.rollback();
        }
        // The dump shows committed values only. Committing here turns any pending change that a
        // refusal or rollback left behind into a visible one.
        Configuration::instance().commit();
        // FAIL leaves the test at once, so the capture has to be ended before it.
        if (before != dumpTree()) {
            ::testing::internal::GetCapturedStdout();
            FAIL() << "round " << round << " changed the tree:\n" << document;
        }
    }
    // Every refusal says why, in one line.
    const std::string output = ::testing::internal::GetCapturedStdout();
    // A refusal must print exactly one line and an accepted load or its rollback none: with 1000
    // accepted, 2000 line ends are expected.
    EXPECT_EQ(rounds - accepted, std::count(output.begin(), output.end(), '\n'));
    RecordProperty("accepted", accepted);
    // Both paths are exercised, not only the parser's refusals.
    EXPECT_GT(accepted, rounds / 50);
    // With 3000 rounds the margin is 60, so from 61 to 2939 loads have to be accepted for the test
    // to pass.
    EXPECT_LT(accepted, rounds - rounds / 50);
    Configuration::resetForTesting();
}

} // namespace
