/*
 * Runs the PSS and XPSS decoders on hand-assembled AML, on a fixture table with its expected
 * values in JSON, and on cut or altered copies. Each decoder takes a whole definition block and
 * returns one vector of states for each definition it finds, in table order. A definition that
 * cannot be decoded stays in the result as an empty vector, so the tests can address objects by
 * position. Sizes are asserted before elements are indexed, because a wrong count would otherwise
 * make the test itself read out of bounds.
 */
#include "lowlevel/PSS_generic.h"
#include "lowlevel/XPSS_generic.h"
#include "tests/lowlevel/AmlBytes.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace amlbytes;

namespace {

std::vector<std::vector<PSSEntry>> decodePSS(const Bytes& table)
{
    return PSS_generic::decode(table.data(), static_cast<uint32_t>(table.size()));
}

std::vector<std::vector<XPSSEntry>> decodeXPSS(const Bytes& table)
{
    return XPSS_generic::decode(table.data(), static_cast<uint32_t>(table.size()));
}

// The parameters follow the element order of a _PSS entry, so the same six numbers can be given to
// pssEntry and to this function.
PSSEntry pss(uint32_t f, uint32_t p, uint32_t t, uint32_t b, uint32_t c, uint32_t s)
{
    PSSEntry e;
    e.CoreFrequency = f;
    e.Power = p;
    e.TransitionLatency = t;
    e.BusMasterLatency = b;
    e.Control = c;
    e.Status = s;
    return e;
}

// A file that cannot be opened gives an empty result, so callers assert that it is not empty
// before they use it.
Bytes fixtureBytes(const char* name)
{
    QFile file(QString(VANTREL_SOURCE_DIR) + "/tests/fixtures/acpi/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

QJsonObject fixtureExpectation()
{
    QFile file(QString(VANTREL_SOURCE_DIR)
               + "/tests/fixtures/acpi/ssdt-4cpu-pss-xpss.expected.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

uint32_t at(const QJsonArray& values, int i)
{
    // Goes through double because it holds each 32-bit value exactly, while toInt would fall back
    // to its default for values above 0x7FFFFFFF.
    return static_cast<uint32_t>(values.at(i).toDouble());
}

}  // namespace

TEST(AmlDecode, PssObjectsInTableOrderWithDwordValues)
{
    const Bytes table = definitionBlock("SSDT", cat({
        name("_PSS", package({pssEntry({2800, 25000, 4, 4, 0, 0}),
                              pssEntry({800, 7000, 4, 4, 3, 3})})),
        name("_PSS", package({pssEntry({3000, 30000, 5, 6, 1, 2})})),
    }));

    const auto objects = decodePSS(table);
    // The two definitions differ in their number of states, so joined or swapped objects would
    // show up in the sizes already.
    ASSERT_EQ(2u, objects.size());
    ASSERT_EQ(2u, objects[0].size());
    EXPECT_EQ(pss(2800, 25000, 4, 4, 0, 0), objects[0][0]);
    EXPECT_EQ(pss(800, 7000, 4, 4, 3, 3), objects[0][1]);
    ASSERT_EQ(1u, objects[1].size());
    EXPECT_EQ(pss(3000, 30000, 5, 6, 1, 2), objects[1][0]);
}

TEST(AmlDecode, EveryIntegerEncodingIsRead)
{
    struct Case {
        Bytes element;
        uint32_t value;
    };
    // The first three elements are opcodes without data bytes; the lone 0xFF stands for all ones
    // and is expected as a full 32-bit value. The others carry a prefix and one to eight data
    // bytes.
    const std::vector<Case> cases = {
        {{0x00}, 0u},
        {{0x01}, 1u},
        {{0xFF}, 0xFFFFFFFFu},
        {integer(0xAB, Enc::Byte), 0xABu},
        {integer(0xABCD, Enc::Word), 0xABCDu},
        {integer(0x89ABCDEF, Enc::DWord), 0x89ABCDEFu},
        {integer(0x12345678, Enc::QWord), 0x12345678u},
    };
    for (const Case& c : cases) {
        // The value under test sits in the Control slot, with Zero before it and a dword after,
        // so a wrong size shifts the Status value.
        const Bytes entry = package({integer(1000), {0x00}, integer(4, Enc::Byte),
                                     integer(4, Enc::Word), c.element, integer(0x5A5A5A5A)});
        const auto objects = decodePSS(definitionBlock("DSDT", name("_PSS", package({entry}))));
        ASSERT_EQ(1u, objects.size());
        ASSERT_EQ(1u, objects[0].size());
        EXPECT_EQ(pss(1000, 0, 4, 4, c.value, 0x5A5A5A5A), objects[0][0]);
    }
}

TEST(AmlDecode, LongPackageLengthMovesElementCount)
{
    // Lead byte with bits [7:6] = 01b: the element count is the fourth byte of the package.
    const Bytes outer = package({pssEntry({1600, 9000, 4, 4, 2, 2})}, 1);
    // One length byte would do for this package, so minFollow forces the second: 34 body bytes
    // plus two length bytes make 36, written 44 02. A decoder that took the count from the usual
    // third byte would read 2 instead of 1.
    ASSERT_EQ(0x40, outer[1] & 0xC0);
    const auto objects = decodePSS(definitionBlock("SSDT", name("_PSS", outer)));
    ASSERT_EQ(1u, objects.size());
    ASSERT_EQ(1u, objects[0].size());
    EXPECT_EQ(pss(1600, 9000, 4, 4, 2, 2), objects[0][0]);
}

TEST(AmlDecode, EmptyPackageIsAnObjectWithoutStates)
{
    // The empty package is the three bytes 12 02 00, with an element count of zero. It must still
    // take up index 0, or the states of the second definition would be credited to the first.
    const auto objects = decodePSS(definitionBlock("SSDT", cat({
        name("_PSS", package({})),
        name("_PSS", package({pssEntry({800, 1, 2, 3, 4, 5})})),
    })));
    ASSERT_EQ(2u, objects.size());
    EXPECT_TRUE(objects[0].empty());
    ASSERT_EQ(1u, objects[1].size());
}

TEST(AmlDecode, DefinitionsInAlternativeBranchesCountTwice)
{
    // If (One) { Name (_PSS, ...) } Else { Name (_PSS, ...) }
    const Bytes first = name("_PSS", package({pssEntry({2000, 1, 1, 1, 0, 0})}));
    const Bytes second = name("_PSS", package({pssEntry({1000, 1, 1, 1, 1, 1})}));
    // The leading 0x01 is the predicate and belongs to the If body, so the If length has to cover
    // it.
    const Bytes ifBody = cat({{0x01}, first});
    const Bytes elseBody = second;
    const Bytes aml = cat({{0xA0}, pkgLength(ifBody.size()), ifBody,
                           {0xA1}, pkgLength(elseBody.size()), elseBody,
                           name("_PSS", package({pssEntry({3000, 1, 1, 1, 2, 2})}))});
    // The predicate is constant, yet the Else definition is reported too: the decoder lists
    // definitions as they stand in the table and does not evaluate conditions.
    const auto objects = decodePSS(definitionBlock("SSDT", aml));
    ASSERT_EQ(3u, objects.size());
    EXPECT_EQ(2000u, objects[0].at(0).CoreFrequency);
    EXPECT_EQ(1000u, objects[1].at(0).CoreFrequency);
    EXPECT_EQ(3000u, objects[2].at(0).CoreFrequency);
}

TEST(AmlDecode, NameMustFollowNameOpAtOnce)
{
    const Bytes xpss = package({xpssEntry({2000, 1, 1, 1}, 0, 0)});
    // A method named XPSS, and the name used as a reference, are no definitions.
    const Bytes aml = cat({{0x14, 0x05}, Bytes{'X', 'P', 'S', 'S'}, {0x00},
                           {0x70}, Bytes{'X', 'P', 'S', 'S'}, xpss});
    // A complete package follows the second occurrence of the name, so only the missing 0x08 in
    // front of the name keeps it from being taken for a definition.
    EXPECT_TRUE(decodeXPSS(definitionBlock("SSDT", aml)).empty());
}

TEST(AmlDecode, XpssBuffersAreCopiedWithTheirSize)
{
    // The buffers hold 8, 4, 8 and 0 bytes. A decoder that assumed a fixed size would lose its
    // place after the second one and get both masks wrong.
    const Bytes entry = package({integer(2800), integer(25000), integer(4), integer(4),
                                 buffer(le(0x8000004B3E00200Cull, 8)), buffer(le(0x12, 4)),
                                 buffer(Bytes(8, 0xFF)), buffer({})});
    const auto objects = decodeXPSS(definitionBlock("SSDT", name("XPSS", package({entry}))));
    ASSERT_EQ(1u, objects.size());
    ASSERT_EQ(1u, objects[0].size());
    const XPSSEntry& e = objects[0][0];
    EXPECT_EQ(2800u, e.CoreFrequency);
    EXPECT_EQ(25000u, e.Power);
    ASSERT_EQ(8u, e.Control.size());
    EXPECT_EQ(0x8000004B3E00200Cull, XPSSEntry::littleEndianValue(e.Control));
    // The size is checked next to the value because 0x12 reads the same from four bytes as from
    // eight.
    EXPECT_EQ(4u, e.Status.size());
    EXPECT_EQ(0x12u, XPSSEntry::littleEndianValue(e.Status));
    EXPECT_EQ(Bytes(8, 0xFF), e.ControlMask);
    EXPECT_TRUE(e.StatusMask.empty());

    XPSSEntry copy = e;
    // Clears the low byte of the copy's Control; the source must keep its 0x0C, the lowest byte of
    // 0x8000004B3E00200C.
    copy.Control[0] = 0;
    EXPECT_EQ(0x0C, e.Control[0]);  // copies are deep
}

TEST(AmlDecode, UnreadableObjectIsEmptyAndKeepsLaterObjectsInPlace)
{
    // A name reference where an integer belongs cannot be decoded.
    const Bytes badEntry = package({integer(2000), Bytes{'P', 'W', 'R', '0'}, integer(1),
                                    integer(1), integer(0), integer(0)});
    // A _PSS entry with five elements instead of six.
    const Bytes shortEntry = package({integer(2000), integer(1), integer(1), integer(1),
                                      integer(0)});
    // Each of the first three definitions fails in its own way: an element of the wrong kind, an
    // entry that is too short, and a value that is the integer 5 instead of a package. The fourth
    // is sound and shows that decoding goes on after them.
    const auto objects = decodePSS(definitionBlock("SSDT", cat({
        name("_PSS", package({badEntry})),
        name("_PSS", package({shortEntry, pssEntry({1, 2, 3, 4, 5, 6})})),
        name("_PSS", Bytes{0x0A, 0x05}),
        name("_PSS", package({pssEntry({1600, 2, 3, 4, 5, 6})})),
    })));
    ASSERT_EQ(4u, objects.size());
    EXPECT_TRUE(objects[0].empty());
    // One bad entry empties the whole object; the complete entry that follows it is not kept, so a
    // caller never sees a partial list of states.
    EXPECT_TRUE(objects[1].empty());
    EXPECT_TRUE(objects[2].empty());
    ASSERT_EQ(1u, objects[3].size());
    EXPECT_EQ(1600u, objects[3][0].CoreFrequency);
}

TEST(AmlDecode, TruncatedObjectsNeverReadPastTheTable)
{
    const Bytes full = definitionBlock("SSDT", cat({
        name("_PSS", package({pssEntry({2800, 25000, 4, 4, 0, 0}, Enc::QWord)})),
        name("XPSS", package({xpssEntry({2800, 25000, 4, 4}, 0, 0)})),
    }));
    // The uncut table is decoded first as a reference. at(0) throws if no object was found, which
    // stops the test before the loop.
    const auto fullPss = decodePSS(full);
    const auto fullXpss = decodeXPSS(full);
    ASSERT_EQ(1u, fullPss.at(0).size());
    ASSERT_EQ(1u, fullXpss.at(0).size());
    // The loop stops before the full size, so at least the last byte is missing each time. XPSS
    // comes last in the table and is therefore cut in every round, while _PSS is whole again once
    // the cut lies behind it.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // A heap copy of exactly `cut` bytes, so that the sanitizer sees any overread.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[cut ? cut : 1]);
        std::copy(full.begin(), full.begin() + cut, bytes.get());
        // The header in the copy still states the full length, if the cut leaves it there at all,
        // so the decoder has to go by the size it is passed.
        const auto pssObjects = PSS_generic::decode(bytes.get(), static_cast<uint32_t>(cut));
        const auto xpssObjects = XPSS_generic::decode(bytes.get(), static_cast<uint32_t>(cut));
        // A cut object comes back empty; a whole one as it is.
        ASSERT_LE(pssObjects.size(), 1u);
        ASSERT_LE(xpssObjects.size(), 1u);
        // A cut may leave no object or an empty one, depending on where it falls, and both are
        // accepted. What must not appear is a shortened list or a changed state.
        if (!pssObjects.empty() && !pssObjects[0].empty()) {
            EXPECT_EQ(fullPss[0], pssObjects[0]) << "cut at " << cut;
        }
        if (!xpssObjects.empty()) {
            EXPECT_TRUE(xpssObjects[0].empty()) << "cut at " << cut;
        }
    }
}

TEST(AmlDecode, FixtureSsdtDecodesAsExpected)
{
    const Bytes table = fixtureBytes("ssdt-4cpu-pss-xpss.dat");
    const QJsonObject expected = fixtureExpectation();
    ASSERT_FALSE(table.empty());
    ASSERT_FALSE(expected.isEmpty());

    const auto pssObjects = decodePSS(table);
    const QJsonArray pssExpected = expected.value("_PSS").toArray();
    // The outer sizes are compared before the loop because `o` indexes both the expected and the
    // decoded objects.
    ASSERT_EQ(static_cast<size_t>(pssExpected.size()), pssObjects.size());
    for (int o = 0; o < pssExpected.size(); ++o) {
        const QJsonArray states = pssExpected.at(o).toArray();
        ASSERT_EQ(static_cast<size_t>(states.size()), pssObjects[o].size());
        for (int s = 0; s < states.size(); ++s) {
            // A _PSS state in the JSON file is an array of six numbers in the order of the
            // arguments of pss.
            const QJsonArray v = states.at(s).toArray();
            EXPECT_EQ(pss(at(v, 0), at(v, 1), at(v, 2), at(v, 3), at(v, 4), at(v, 5)),
                      pssObjects[o][s]) << "object " << o << " state " << s;
        }
    }

    const auto xpssObjects = decodeXPSS(table);
    const QJsonArray xpssExpected = expected.value("XPSS").toArray();
    ASSERT_EQ(static_cast<size_t>(xpssExpected.size()), xpssObjects.size());
    for (int o = 0; o < xpssExpected.size(); ++o) {
        const QJsonArray states = xpssExpected.at(o).toArray();
        ASSERT_EQ(static_cast<size_t>(states.size()), xpssObjects[o].size());
        for (int s = 0; s < states.size(); ++s) {
            const QJsonArray v = states.at(s).toArray();
            // An XPSS state has eight numbers: the four integers, then Control, Status,
            // ControlMask and StatusMask as values.
            const XPSSEntry& e = xpssObjects[o][s];
            EXPECT_EQ(at(v, 0), e.CoreFrequency);
            EXPECT_EQ(at(v, 1), e.Power);
            EXPECT_EQ(at(v, 2), e.TransitionLatency);
            EXPECT_EQ(at(v, 3), e.BusMasterLatency);
            // Expected values pass through a 32-bit number, so this comparison works only for
            // fixture registers whose upper half is zero.
            EXPECT_EQ(at(v, 4), XPSSEntry::littleEndianValue(e.Control));
            EXPECT_EQ(at(v, 5), XPSSEntry::littleEndianValue(e.Status));
            EXPECT_EQ(at(v, 6), XPSSEntry::littleEndianValue(e.ControlMask));
            EXPECT_EQ(at(v, 7), XPSSEntry::littleEndianValue(e.StatusMask));
            // Leading zero bytes do not show in the values compared above, so the buffer size
            // needs a check of its own.
            EXPECT_EQ(8u, e.Control.size());
        }
    }
}

TEST(AmlDecode, MutatedTablesNeverCrash)
{
    const Bytes fixture = fixtureBytes("ssdt-4cpu-pss-xpss.dat");
    ASSERT_FALSE(fixture.empty());
    // Mixes integer encodings, a forced long package length and two buffer sizes, so that the
    // mutations reach more decoder paths than the fixture alone offers.
    const Bytes generated = definitionBlock("SSDT", cat({
        name("_PSS", package({pssEntry({2800, 1, 4, 4, 0, 0}, Enc::Auto),
                              pssEntry({800, 1, 4, 4, 1, 1}, Enc::QWord)}, 1)),
        name("XPSS", package({xpssEntry({2800, 1, 4, 4}, 0, 0),
                              xpssEntry({800, 1, 4, 4}, 1, 1, 4)})),
    }));
    // Half of the mutations draw from this list. It has bytes that change the structure, such as
    // the name, integer, buffer and package opcodes, and 0x40, 0x80 and 0xC0, which alter the form
    // of a package length.
    const Bytes interesting = {0x00, 0x01, 0x08, 0x0A, 0x0B, 0x0C, 0x0E, 0x11, 0x12, 0x13,
                               0x40, 0x7F, 0x80, 0xC0, 0xFF};

    // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
    // back on the next run.
    std::mt19937 random(20261216u);
    for (int round = 0; round < 4000; ++round) {
        // Starts from a fresh copy each round, generated on even rounds and fixture on odd ones,
        // so damage does not pile up.
        Bytes table = round % 2 ? fixture : generated;
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations; ++m) {
            const size_t pos = random() % table.size();
            table[pos] = random() % 2 ? interesting[random() % interesting.size()]
                                      : static_cast<unsigned char>(random());
        }
        // Cuts 0 to 63 bytes off the end. Both source tables need at least 63 bytes, or this
        // subtraction would wrap.
        const size_t length = table.size() - random() % 64;
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
        std::copy(table.begin(), table.begin() + length, bytes.get());

        // A changed table may still decode to something, so no values are compared; only limits
        // that hold for any input are checked.
        const auto pssObjects = PSS_generic::decode(bytes.get(), static_cast<uint32_t>(length));
        const auto xpssObjects = XPSS_generic::decode(bytes.get(), static_cast<uint32_t>(length));
        // An object never holds more states than its count byte allows, and the buffers of
        // a state always fit in the table.
        for (const auto& object : pssObjects)
            ASSERT_LE(object.size(), 255u);
        for (const auto& object : xpssObjects) {
            ASSERT_LE(object.size(), 255u);
            for (const XPSSEntry& e : object)
                ASSERT_LE(e.Control.size() + e.Status.size(), length);
        }
    }
}
