/*
 * Exercises the configuration tree through the single shared Configuration object. A chain of
 * child() and index() calls moves a cursor held in that object, and an ending call such as
 * setValue(), getValue() or size() acts at the cursor and puts it back on the root. When a call
 * throws, the cursor can stay where it was, so several tests call rollback() or commit() before
 * starting a new chain. Pending values set by setTempValue() or setTempString() stay apart from
 * the readable ones until commit(). Iterators look at the tree without moving through child(),
 * which would create missing keys.
 */
#include "app/ChildIterator.h"
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/ValueIterator.h"

#include <QColor>
#include <boost/any.hpp>
#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// The configuration outlives each test, so it is emptied on both sides: before, so that no earlier
// state leaks in, and after, so that nothing is left for tests outside this fixture.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }

    // Bound while the fixture is constructed, before SetUp() runs, and used after each reset.
    // resetForTesting() therefore has to empty the object in place; replacing it would leave this
    // reference dangling.
    Configuration& config = Configuration::instance();
};

// Exception is named by the caller and Call is deduced from the lambda. An exception of another
// type is not caught here and fails the test by itself, while the fallback text makes a missing
// throw readable in the failed comparison.
template <typename Exception, typename Call>
std::string thrownText(Call call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

TEST_F(ConfigurationTest, InstanceIsOneObject)
{
    EXPECT_EQ(&Configuration::instance(), &Configuration::instance());
}

TEST_F(ConfigurationTest, EveryValueTypeReadsBackWhatWasWritten)
{
    config.child("flag").setValue<bool>(true);
    // The extreme values would expose a detour through a narrower or differently signed type: the
    // unsigned maximum does not fit an int, and the int minimum does not fit an unsigned int.
    config.child("delay").setValue<int>(std::numeric_limits<int>::min());
    config.child("node").setValue<unsigned int>(std::numeric_limits<unsigned int>::max());
    config.child("general").child("logfile").setValue<std::string>("C:\\logs\\run.csv");
    config.child("color").setValue<QColor>(QColor(1, 2, 3, 4));

    EXPECT_TRUE(config.child("flag").getValue<bool>());
    EXPECT_EQ(std::numeric_limits<int>::min(), config.child("delay").getValue<int>());
    EXPECT_EQ(std::numeric_limits<unsigned int>::max(), config.child("node").getValue<unsigned int>());
    EXPECT_EQ("C:\\logs\\run.csv", config.child("general").child("logfile").getValue<std::string>());
    EXPECT_EQ(QColor(1, 2, 3, 4), config.child("color").getValue<QColor>());
}

TEST_F(ConfigurationTest, ReadingAnotherTypeFailsWithBadAnyCast)
{
    config.child("flag").setValue<bool>(true);
    // The stored type has to match exactly. No conversion is tried, not even for the unsigned 3
    // below, which an int could hold.
    EXPECT_THROW(config.child("flag").getValue<int>(), boost::bad_any_cast);
    // The failed read left the cursor on "flag". Without this call the next chain would create
    // "order" beneath "flag" instead of beneath the root.
    config.rollback();
    config.child("order").setValue<unsigned int>(3);
    EXPECT_THROW(config.child("order").getValue<int>(), boost::bad_any_cast);
}

TEST_F(ConfigurationTest, ReadBeforeWriteFailsAndLeavesTheCursorOnTheKey)
{
    EXPECT_EQ("getValue() called before a value has been set.",
              thrownText<ConfigException>([&] { config.child("a").child("b").getValue<int>(); }));
    // The failed read did not reset: the next call of the chain still works on a/b.
    config.setValue<int>(4);
    // Reading by the full path from the root shows both that the 4 landed on a/b and that the
    // successful setValue() moved the cursor back.
    EXPECT_EQ(4, config.child("a").child("b").getValue<int>());
}

TEST_F(ConfigurationTest, EndingAChainPutsTheCursorBackOnTheRoot)
{
    config.child("a").child("b").setValue<int>(1);
    // Had the cursor stayed on a/b after the first write, this would create a/b/b, and the read of
    // the root's own "b" below would not find 2.
    config.child("b").setValue<int>(2);
    EXPECT_EQ(1, config.child("a").child("b").getValue<int>());
    EXPECT_EQ(2, config.child("b").getValue<int>());
    EXPECT_EQ(1u, config.child("a").size());
    config.child("b").setValue<int>(3);
    EXPECT_EQ(1, config.child("a").child("b").getValue<int>());
}

TEST_F(ConfigurationTest, ChildCreatesAMissingKeyWithOneElement)
{
    // Merely walking to a key creates it. Its one element exists but holds no value, which is why
    // size() is 1 while the read that follows throws.
    EXPECT_EQ(1u, config.child("new").size());
    EXPECT_THROW(config.child("new").getValue<int>(), ConfigException);
}

TEST_F(ConfigurationTest, IndexAppendsAtTheEndAndRefusesBeyondIt)
{
    config.child("table").setValue<int>(10);
    // An index equal to the current size appends: the key has one element, so index 1 makes the
    // second. With two elements, index 3 would leave a gap and is refused.
    config.child("table").index(1).setValue<int>(11);
    EXPECT_EQ(2u, config.child("table").size());

    EXPECT_EQ("Configuration array access out of bounds.",
              thrownText<ConfigException>([&] { config.child("table").index(3); }));
    // The cursor stays on the key after the failure.
    config.index(2).setValue<int>(12);
    EXPECT_EQ(3u, config.child("table").size());
    EXPECT_EQ(10, config.child("table").index(0).getValue<int>());
    EXPECT_EQ(11, config.child("table").index(1).getValue<int>());
    EXPECT_EQ(12, config.child("table").index(2).getValue<int>());
}

TEST_F(ConfigurationTest, ClearRemovesEveryElementUntilTheNextChild)
{
    config.child("table").setValue<int>(1);
    config.child("table").index(1).child("pstate").setValue<int>(2);
    config.child("table").clear();

    // The check goes through iterators because child("table") would itself put a new element into
    // the emptied key and hide the result of clear(). The key remains listed, with no elements.
    ValueIterator root = config.rootIterator();
    ChildIterator key = root.childrenBegin();
    ASSERT_EQ("table", key.name());
    EXPECT_TRUE(key.valuesBegin() == key.valuesEnd());

    // Walking to the key again gives it one fresh element. The old value 1 does not come back, so
    // reading it throws.
    EXPECT_EQ(1u, config.child("table").size());
    EXPECT_THROW(config.child("table").getValue<int>(), ConfigException);
    EXPECT_EQ(1u, config.child("table").index(0).child("pstate").size());
}

TEST_F(ConfigurationTest, TempValueIsInvisibleUntilCommit)
{
    config.child("syncmode").setTempValue<std::string>("sequential");
    EXPECT_THROW(config.child("syncmode").getValue<std::string>(), ConfigException);
    // Besides publishing the pending value, commit() returns the cursor that the failed read left
    // on "syncmode". Otherwise the next line would look up a "syncmode" beneath "syncmode".
    config.commit();
    EXPECT_EQ("sequential", config.child("syncmode").getValue<std::string>());
}

// The settings dialog stores the chosen sync mode as a pending value; cancel rolls it back,
// save commits it.
TEST_F(ConfigurationTest, RollbackDiscardsAndCommitKeepsThePendingSyncMode)
{
    config.child("syncmode").setValue<std::string>("simultaneous");

    config.child("syncmode").setTempValue<std::string>("sequential");
    EXPECT_EQ("simultaneous", config.child("syncmode").getValue<std::string>());
    config.rollback();
    // Committing straight after the rollback shows that the pending value is really gone and not
    // just postponed: a leftover "sequential" would become readable here.
    config.commit();
    EXPECT_EQ("simultaneous", config.child("syncmode").getValue<std::string>());

    config.child("syncmode").setTempValue<std::string>("all combinations");
    config.commit();
    EXPECT_EQ("all combinations", config.child("syncmode").getValue<std::string>());
}

TEST_F(ConfigurationTest, RollbackEmptiesThePendingCopyOfAnUnwrittenKey)
{
    config.child("fresh").setTempValue<std::string>("x");
    // There is no written value to fall back on, so the pending copy becomes empty, and the commit
    // that follows publishes nothing readable.
    config.rollback();
    config.commit();
    EXPECT_THROW(config.child("fresh").getValue<std::string>(), ConfigException);
}

TEST_F(ConfigurationTest, CommitAndRollbackReachNestedArrayElements)
{
    // A new "p" starts with one element, so index(1) appends the second one at once. Both array
    // levels are in use, which makes commit() and rollback() descend through elements as well as
    // keys.
    config.child("t").index(0).child("p").index(1).setValue<int>(1);
    config.child("t").index(1).child("p").index(1).setValue<int>(2);
    // The text is accepted because setValue<int>() above has already given this key path its type.
    config.child("t").index(0).child("p").index(1).setTempString("10");
    config.child("t").index(1).child("p").index(1).setTempString("20");
    config.rollback();
    config.commit();
    EXPECT_EQ(1, config.child("t").index(0).child("p").index(1).getValue<int>());
    EXPECT_EQ(2, config.child("t").index(1).child("p").index(1).getValue<int>());
    config.child("t").index(1).child("p").index(1).setTempString("20");
    config.commit();
    EXPECT_EQ(20, config.child("t").index(1).child("p").index(1).getValue<int>());
}

TEST_F(ConfigurationTest, SetTempStringNeedsATypedKey)
{
    EXPECT_EQ("setTempString() called before type is known.",
              thrownText<ConfigException>([&] { config.child("untyped").setTempString("1"); }));
    config.rollback();
}

// One text to be parsed: type picks the branch in readText(), and readable tells whether parsing
// should succeed.
struct TextCase
{
    const char* type;
    std::string text;
    bool readable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Failures then show the type and the quoted text, which makes blanks visible.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.type << " \"" << c.text << "\"";
}

class ConfigurationTextTest : public ConfigurationTest, public ::testing::WithParamInterface<TextCase>
{
protected:
    // Gives the key its type, then reads the text into the pending copy.
    void readText(const TextCase& c)
    {
        // As a std::string, the comparisons below check characters; comparing the const char*
        // itself would compare addresses. Names that match no branch, such as "colour", fall
        // through to QColor.
        const std::string type = c.type;
        if (type == "bool")
            config.child("k").setValue<bool>(false);
        else if (type == "int")
            config.child("k").setValue<int>(0);
        else if (type == "unsigned")
            config.child("k").setValue<unsigned int>(0);
        else
            config.child("k").setValue<QColor>(QColor());
        config.child("k").setTempString(c.text);
        config.commit();
    }
};

TEST_P(ConfigurationTextTest, ReadsOnlyStrictText)
{
    const TextCase& c = GetParam();
    if (c.readable) {
        EXPECT_NO_THROW(readText(c));
    } else {
        EXPECT_THROW(readText(c), boost::bad_lexical_cast);
        // A refused text throws before readText() reaches its commit. Rolling back and committing
        // here must then work without throwing, or the test fails.
        config.rollback();
        config.commit();
    }
}

// Each entry becomes a test of its own. Integers are tried on both sides of their limits:
// 2147483647 is read and 2147483648 refused. A leading plus or zeros pass, but blanks, trailing
// characters and hex do not. An unsigned "-1" is refused, where a plain lexical_cast would wrap it
// to 4294967295. A colour needs exactly four numbers from 0 to 255 with a single separator
// character between them.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigurationTextTest,
    ::testing::Values(TextCase{"bool", "1", true}, TextCase{"bool", "0", true},
                      TextCase{"bool", "true", false}, TextCase{"bool", "false", false},
                      TextCase{"bool", " 1", false}, TextCase{"bool", "1 ", false},
                      TextCase{"bool", "2", false}, TextCase{"int", "-5", true},
                      TextCase{"int", "+5", true}, TextCase{"int", "007", true},
                      TextCase{"int", "2147483647", true}, TextCase{"int", "-2147483648", true},
                      TextCase{"int", "2147483648", false}, TextCase{"int", "-2147483649", false},
                      TextCase{"int", "99999999999999999999999", false}, TextCase{"int", "", false},
                      TextCase{"int", "-", false}, TextCase{"int", " 5", false},
                      TextCase{"int", "5 ", false}, TextCase{"int", "5x", false},
                      TextCase{"int", "0x10", false}, TextCase{"int", "1.0", false},
                      TextCase{"unsigned", "4294967295", true}, TextCase{"unsigned", "+1", true},
                      TextCase{"unsigned", "-1", false}, TextCase{"unsigned", "4294967296", false},
                      TextCase{"unsigned", "12 ", false},
                      TextCase{"colour", "0,255,0,255", true}, TextCase{"colour", "0;255;0;255", true},
                      TextCase{"colour", "0, 255,0,255", false}, TextCase{"colour", "0,255,0", false},
                      TextCase{"colour", "0,255,0,255,", false}, TextCase{"colour", "0,,255,0,255", false},
                      TextCase{"colour", "256,0,0,255", false}, TextCase{"colour", "0,-1,0,255", false},
                      TextCase{"colour", "", false}));

TEST_F(ConfigurationTest, ColourTextWithAnySeparatorReadsAsTheFourComponents)
{
    config.child("c").setValue<QColor>(QColor(Qt::black));
    config.child("c").setTempString("0;255;0;255");
    config.commit();
    EXPECT_EQ(QColor(0, 255, 0, 255), config.child("c").getValue<QColor>());
    config.child("c").setTempString("10|20|30|40");
    config.commit();
    EXPECT_EQ(QColor(10, 20, 30, 40), config.child("c").getValue<QColor>());
}

TEST_F(ConfigurationTest, ValuesAreWrittenAsTheirTextForm)
{
    config.child("b").setValue<bool>(true);
    config.child("i").setValue<int>(-42);
    config.child("s").setValue<std::string>("a b");
    config.child("u").setValue<unsigned int>(4000000000u);
    // With three arguments QColor sets alpha to 255, hence the fourth number in the expected
    // "0,255,0,255".
    config.child("c").setValue<QColor>(QColor(0, 255, 0));
    std::vector<std::string> texts;
    ValueIterator root = config.rootIterator();
    for (ChildIterator key = root.childrenBegin(); key != root.childrenEnd(); ++key)
        texts.push_back(key.valuesBegin().getString());
    // Keys come in the order b, c, i, s, u, not in the order of writing. The extra parentheses
    // keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"1", "0,255,0,255", "-42", "a b", "4000000000"}), texts);
}

TEST_F(ConfigurationTest, AllElementsOfAKeyPathShareTheFirstType)
{
    config.child("NodeSetting").child("node0").setValue<unsigned int>(1);
    config.child("NodeSetting").child("node0").index(1).setValue<int>(-2);
    // The element holds the int, but the key path keeps reading unsigned text.
    EXPECT_EQ(-2, config.child("NodeSetting").child("node0").index(1).getValue<int>());
    // The first write made the path unsigned, so "-3" is parsed as unsigned and refused, although
    // this element currently holds an int.
    EXPECT_THROW(config.child("NodeSetting").child("node0").index(1).setTempString("-3"),
                 boost::bad_lexical_cast);
    config.rollback();

    // The same child key under another element of its parent shares the type as well.
    config.child("NodeSetting").index(1).child("node0").setTempString("7");
    config.commit();
    // This "node0" never had a setValue() of its own. The type belongs to the names in the path
    // and not to the indexes, so "7" is read as unsigned.
    EXPECT_EQ(7u, config.child("NodeSetting").index(1).child("node0").getValue<unsigned int>());
}

TEST_F(ConfigurationTest, IteratorsWalkKeysInByteOrderAndElementsInIndexOrder)
{
    config.child("colors").child("b").setValue<int>(1);
    config.child("colors").child("B").setValue<int>(2);
    config.child("colors").child("a").setValue<int>(3);
    config.child("colors").child("a").index(1).setValue<int>(4);

    ValueIterator colors = config.child("colors").begin();
    // A copy is advanced so that colors still points at its element for the loops below.
    EXPECT_TRUE(++ValueIterator(colors) == config.child("colors").end());
    std::vector<std::string> seen;
    for (ChildIterator key = colors.childrenBegin(); key != colors.childrenEnd(); ++key)
        for (ValueIterator v = key.valuesBegin(); v != key.valuesEnd(); ++v)
            seen.push_back(v.name() + "=" + v.getString());
    // Upper case sorts before lower case in byte order, so B precedes a; the two elements of "a"
    // follow in index order under the same name.
    EXPECT_EQ((std::vector<std::string>{"B=2", "a=3", "a=4", "b=1"}), seen);
}

TEST_F(ConfigurationTest, GetStringOfAnUntypedKeyIsEmpty)
{
    // size() serves to create the key and end the chain. Unlike getValue(), getString() answers a
    // missing value with empty text instead of throwing.
    config.child("untyped").size();
    EXPECT_EQ("", config.rootIterator().childrenBegin().valuesBegin().getString());
}

TEST_F(ConfigurationTest, TheRootKeepsItsOneNode)
{
    config.setRootName("XVR_Vantrel");
    config.child("x").setValue<int>(1);
    // On an ordinary key with one element, index(1) would append. The root refuses it, and clear()
    // on the root likewise leaves its node, its name and the value of "x" in place.
    EXPECT_THROW(config.index(1), ConfigException);
    config.rollback();
    config.clear();
    EXPECT_EQ(1u, config.size());
    EXPECT_EQ(1, config.child("x").getValue<int>());
    EXPECT_EQ("XVR_Vantrel", config.begin().name());
    EXPECT_EQ("XVR_Vantrel", config.rootIterator().name());
}

TEST_F(ConfigurationTest, ResetForTestingForgetsKeysTypesAndRootName)
{
    config.setRootName("R");
    config.child("k").setValue<unsigned int>(1);
    Configuration::resetForTesting();
    EXPECT_EQ("", config.rootName());
    EXPECT_THROW(config.child("k").getValue<unsigned int>(), ConfigException);
    // The failed read recreated "k" and left the cursor there; without this call the next write
    // would go to a "k" beneath it.
    config.rollback();
    config.child("k").setValue<int>(-1);
    EXPECT_EQ(-1, config.child("k").getValue<int>());
}

} // namespace
