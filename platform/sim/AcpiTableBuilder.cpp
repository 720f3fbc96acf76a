/*
 * Lays a set of ACPI tables into a simulated machine's memory as firmware would leave them, driven
 * by the profile's "acpi" section. The options are parsed first, then the contents gathered and
 * addresses handed out; only then can the tables that point at others (FACP, RSDT, XSDT, root
 * pointer) be filled in and checksummed. Malformed variants are worked in where their field is
 * written, or after the checksum where the checksum must not follow. The result is kept in a
 * registry by machine id, under one lock, for the two lookup functions at the end.
 */
#include "platform/sim/AcpiTableBuilder.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace sim {

namespace {

// ---- registers and numbers -------------------------------------------------------------------

constexpr uint32_t MSR_C001_0064 = 0xC0010064u;    // first P-state register
constexpr int PSTATE_REGISTER_COUNT = 8;
constexpr uint32_t MSR_C001_0112 = 0xC0010112u;    // [31:16]: end of the UEFI search window
constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
constexpr uint16_t D18F4x15C = 0x15C;               // boost control: [4:2] boosted states
constexpr int BOOST_COUNT_SHIFT = 2;
constexpr uint32_t BOOST_COUNT_MASK = 0x7;
constexpr unsigned PIRK_FAMILY = 0x14;
constexpr unsigned PIRK2_FIRST_MODEL = 0x10;
constexpr uint32_t CPUID_LEAF_1 = 1;

// A BIOS machine's root pointer lies below 1 MB, in the area that system software scans; a UEFI
// machine's lies elsewhere, within the window that setUefiWindow describes.
constexpr uint64_t DEFAULT_LEGACY_ROOT_POINTER = 0x000F0000u;
constexpr uint64_t DEFAULT_UEFI_ROOT_POINTER = 0x7FFE0000u;
constexpr uint64_t DEFAULT_TABLE_BASE = 0x7F000000u;
// Above 4 GB (0x100000000), so a 32-bit RSDT entry cannot hold an address from here.
constexpr uint64_t HIGH_TABLE_BASE = 0x17F000000ull;
constexpr uint64_t UEFI_WINDOW_GRANULE = 0x10000u;
constexpr uint64_t MAX_PHYSICAL = 0x0000FFFFFFFFFFFFull;
constexpr int TABLE_ALIGNMENT = 16;
constexpr int MAX_TABLE_FILE = 4 * 1024 * 1024;

constexpr int HEADER_LENGTH = 36;
constexpr int FACP_LENGTH = 244;
constexpr int FACP_FIRMWARE_CTRL = 36;
constexpr int FACP_DSDT = 40;
// The 64-bit forms of the two fields above; the FACP must have at least 148 bytes to hold both.
constexpr int FACP_X_FIRMWARE_CTRL = 132;
constexpr int FACP_X_DSDT = 140;
constexpr int FACS_LENGTH = 64;
constexpr int ROOT_POINTER_LENGTH = 36;
constexpr int ROOT_POINTER_V1_CHECKSUM_BYTES = 20;
// Added to a table address in 32 bits this wraps around: 0x7F000000 + 0xFFFFFFF0 gives 0x7EFFFFF0.
constexpr uint32_t HUGE_LENGTH = 0xFFFFFFF0u;

// ---- errors and profile values -----------------------------------------------------------------

class BuildError : public std::runtime_error
{
public:
    explicit BuildError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Ends the build from any depth; buildAcpiTables catches the exception and hands its text to the
// caller.
[[noreturn]] void fail(const QString& text)
{
    throw BuildError("acpi: " + text);
}

// A JSON number is taken as it stands, a string as hexadecimal with or without "0x": 10 is ten,
// "10" is sixteen. A missing value fails too, so callers test contains() first for whatever is
// optional.
uint64_t number(const QJsonValue& value, const QString& where, uint64_t max)
{
    uint64_t result = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 2^53 - 1 is the limit up to which a double holds every integer exactly. The range is
        // tested before the cast, because casting a negative or too large double to uint64_t is
        // undefined.
        if (d < 0 || d > 9007199254740991.0 || d != double(uint64_t(d)))
            fail(where + ": not a non-negative integer");
        result = uint64_t(d);
    } else if (value.isString()) {
        QString text = value.toString().trimmed();
        if (text.startsWith("0x", Qt::CaseInsensitive))
            text = text.mid(2);
        // Sixteen digits fill 64 bits; the pattern refuses signs, inner spaces and a second
        // prefix.
        bool ok = !text.isEmpty() && text.size() <= 16
            && QRegularExpression("^[0-9A-Fa-f]+$").match(text).hasMatch();
        if (ok)
            result = text.toULongLong(&ok, 16);
        if (!ok)
            fail(where + ": \"" + value.toString() + "\" is not a hexadecimal number");
    } else {
        fail(where + ": a number or hexadecimal string is expected");
    }
    if (result > max)
        fail(where + ": value out of range");
    return result;
}

bool flag(const QJsonObject& object, const char* key, bool fallback)
{
    // Null counts as missing, but a value of another type is an error rather than the fallback, so
    // that "false" in quotes does not pass unnoticed.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        fail(QString("%1: true or false expected").arg(key));
    return value.toBool();
}

// ---- bytes -------------------------------------------------------------------------------------

void putLE(QByteArray& bytes, int offset, uint64_t value, int size)
{
    // Low byte first: 0x1234 in 4 bytes becomes 34 12 00 00. The size may be 8 at most, as a shift
    // by 64 bits or more is undefined.
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

QByteArray le(uint64_t value, int size)
{
    QByteArray bytes(size, '\0');
    putLE(bytes, 0, value, size);
    return bytes;
}

uint32_t getLE32(const QByteArray& bytes, int offset)
{
    uint32_t value = 0;
    // The cast to uint8_t comes first: a char of 0x80 or more may be negative, and its sign bits
    // would spill into the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return value;
}

// Sets the byte that brings the sum of the first count bytes to 0 modulo 256: a sum of 0xF0 gives
// 0x10. The byte is cleared before summing, so that an old checksum, as in a table read from a
// file, does not count.
void setChecksum(QByteArray& bytes, int checksumOffset, int count)
{
    bytes[checksumOffset] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < count && i < bytes.size(); ++i)
        sum = uint8_t(sum + uint8_t(bytes[i]));
    bytes[checksumOffset] = char(uint8_t(0x100 - sum));
}

// ---- AML, encoded as a compiler would (smallest integer form, Zero and One) ------------------

QByteArray pkgLength(int body)
{
    // The length counts its own bytes, so each width is tried with itself added and the shortest
    // that fits is taken. One byte holds up to 63; longer forms keep the low four bits in the lead
    // byte, whose top two bits count the bytes that follow. A body of 62 gives 3F; one of 63 makes
    // a total of 65, encoded as 41 04.
    for (int follow = 0; follow <= 3; ++follow) {
        const int total = body + 1 + follow;
        if (follow == 0 && total < 0x40)
            return QByteArray(1, char(total));
        if (follow > 0 && total < (1 << (4 + 8 * follow))) {
            QByteArray out(1, char((follow << 6) | (total & 0x0F)));
            for (int i = 0; i < follow; ++i)
                out.append(char(total >> (4 + 8 * i)));
            return out;
        }
    }
    fail("AML object too large");
}

// The prefix tells the reader how many bytes follow: one after 0x0A, two after 0x0B, four after
// 0x0C, eight after 0x0E. So 500 becomes 0B F4 01.
QByteArray amlInteger(uint64_t value)
{
    if (value == 0)
        return QByteArray(1, char(0x00));
    if (value == 1)
        return QByteArray(1, char(0x01));
    if (value <= 0xFF)
        return QByteArray(1, char(0x0A)) + le(value, 1);
    if (value <= 0xFFFF)
        return QByteArray(1, char(0x0B)) + le(value, 2);
    if (value <= 0xFFFFFFFFu)
        return QByteArray(1, char(0x0C)) + le(value, 4);
    return QByteArray(1, char(0x0E)) + le(value, 8);
}

// The element count is a single byte, which is why parseOptions accepts at most 255 states.
QByteArray amlPackage(const std::vector<QByteArray>& elements)
{
    QByteArray body(1, char(elements.size()));
    for (const QByteArray& element : elements)
        body += element;
    return QByteArray(1, char(0x12)) + pkgLength(body.size()) + body;
}

QByteArray amlBuffer(const QByteArray& content)
{
    // The buffer's size is itself an encoded integer inside the counted length; empty content
    // gives a size of Zero and no bytes after it.
    const QByteArray body = amlInteger(uint64_t(content.size())) + content;
    return QByteArray(1, char(0x11)) + pkgLength(body.size()) + body;
}

// The name must have four characters: exactly that many are copied, without looking for an end.
QByteArray amlName(const char* name, const QByteArray& value)
{
    return QByteArray(1, char(0x08)) + QByteArray(name, 4) + value;
}

// The name comes in encoded already. The id is cut to one byte, and the "processors" option is
// held to 255 accordingly.
QByteArray amlProcessor(const QByteArray& name, int id, const QByteArray& body)
{
    // ProcessorOp: ProcID, PblkAddr (dword), PblkLen, then the object list.
    const QByteArray inner = name + le(uint64_t(id), 1) + le(0x810, 4) + le(6, 1) + body;
    return QByteArray("\x5B\x83", 2) + pkgLength(inner.size()) + inner;
}

QByteArray amlScope(const QByteArray& path, const QByteArray& body)
{
    const QByteArray inner = path + body;
    return QByteArray(1, char(0x10)) + pkgLength(inner.size()) + inner;
}

QByteArray processorName(int index)
{
    // AML name segments have four characters and no lower-case letters: index 10 gives C00A, 255
    // gives C0FF.
    return QString("C%1").arg(index, 3, 16, QChar('0')).toUpper().toLatin1().left(4);
}

// ---- the profile's "acpi" section ---------------------------------------------------------------

struct State
{
    uint64_t frequency = 0;
    uint64_t power = 0;
    // Both latencies also serve the states read from registers, which carry none.
    uint64_t latency = 4;
    uint64_t busMasterLatency = 4;
    uint64_t control = 0;
    uint64_t status = 0;
};

// The names that "malformed" may hold. parseOptions refuses others, so that a misspelt one does
// not quietly give a well-formed machine; a new variant has to be added here as well as tested
// through broken().
const std::set<QString>& malformedNames()
{
    static const std::set<QString> names = {
        "noRootPointer", "zeroRsdtAddress", "zeroEntry", "zeroFacs", "zeroDsdt",
        "shortRsdt", "shortXsdt", "hugeLength", "selfXsdt", "rootTableCycle",
        "truncatedAml", "hugeRootPointerLength", "shortFacp"};
    return names;
}

// The parsed "acpi" section, filled by parseOptions and only read afterwards. The values below
// stand where the profile is silent, except that parseOptions derives the XSDT, the root pointer's
// place, the MCFG and its base from other settings.
struct Options
{
    bool present = true;
    bool osTables = true;
    int revision = 2;
    bool rsdt = true;
    bool xsdt = true;
    bool tablesAbove4G = false;
    bool uefi = false;
    uint64_t rootPointer = 0;
    bool pss = false;
    bool xpss = false;
    bool generatedSsdt = true;
    int xpssBufferSize = 8;
    int processors = -1;      // -1: one per CPU
    int dsdtProcessors = 0;   // the first n processor objects go into the DSDT
    // Set by any "states" list, even an empty one: that gives empty P-state objects instead of
    // states read from the registers.
    bool explicitStates = false;
    std::vector<State> states;
    bool mcfg = false;
    uint64_t mcfgBase = 0;
    QStringList tableFiles;
    std::set<QString> malformed;

    bool broken(const char* name) const { return malformed.count(name) != 0; }
};

State parseState(const QJsonObject& o, int index)
{
    const QString where = QString("states[%1]").arg(index);
    State s;
    // Frequency and control are required, since number() refuses a missing value; the others have
    // defaults.
    s.frequency = number(o.value("frequency"), where + ": frequency", 0xFFFFFFFFu);
    if (o.contains("power"))
        s.power = number(o.value("power"), where + ": power", 0xFFFFFFFFu);
    if (o.contains("latency"))
        s.latency = number(o.value("latency"), where + ": latency", 0xFFFFFFFFu);
    if (o.contains("busMasterLatency"))
        s.busMasterLatency = number(o.value("busMasterLatency"), where + ": busMasterLatency",
                                    0xFFFFFFFFu);
    s.control = number(o.value("control"), where + ": control", ~0ull);
    // Without a status of its own a state reports the value that was written to select it.
    s.status = o.contains("status") ? number(o.value("status"), where + ": status", ~0ull)
                                    : s.control;
    return s;
}

Options parseOptions(const Profile& profile)
{
    const QJsonObject& a = profile.acpi;
    Options o;
    o.uefi = profile.os.uefi;
    o.present = flag(a, "present", true);
    o.osTables = flag(a, "osTables", true);
    if (a.contains("revision"))
        o.revision = int(number(a.value("revision"), "revision", 0xFF));
    o.rsdt = flag(a, "rsdt", true);
    // Revision 0 means ACPI 1.0, which knows no XSDT; a profile can still ask for one by name.
    o.xsdt = flag(a, "xsdt", o.revision != 0);
    o.tablesAbove4G = flag(a, "tablesAbove4G", false);
    // The RSDT's entries are 32 bits wide, so without an XSDT nothing could point at tables up
    // there.
    if (o.tablesAbove4G && !o.xsdt)
        fail("tablesAbove4G needs an XSDT");
    // The limit keeps all 36 bytes of the root pointer below 4 GB.
    o.rootPointer = a.contains("rootPointer")
        ? number(a.value("rootPointer"), "rootPointer", 0xFFFFFFFFu - ROOT_POINTER_LENGTH)
        : (o.uefi ? DEFAULT_UEFI_ROOT_POINTER : DEFAULT_LEGACY_ROOT_POINTER);
    o.pss = flag(a, "pss", false);
    o.xpss = flag(a, "xpss", false);
    o.generatedSsdt = flag(a, "generatedSsdt", true);
    if (a.contains("xpssBufferSize"))
        o.xpssBufferSize = int(number(a.value("xpssBufferSize"), "xpssBufferSize", 8));
    if (a.contains("processors"))
        o.processors = int(number(a.value("processors"), "processors", 255));
    if (a.contains("dsdtProcessors"))
        o.dsdtProcessors = int(number(a.value("dsdtProcessors"), "dsdtProcessors", 255));
    if (a.contains("states")) {
        if (!a.value("states").isArray())
            fail("states: a list is expected");
        o.explicitStates = true;
        const QJsonArray states = a.value("states").toArray();
        if (states.size() > 255)
            fail("states: at most 255");
        for (int i = 0; i < states.size(); ++i)
            o.states.push_back(parseState(states.at(i).toObject(), i));
    }
    // The profile's route decides unless "mcfg" is given. Then false leaves the table out, while
    // true or an object puts it in; an object must also name the base, as number() fails on a
    // missing one.
    o.mcfg = profile.route == ExtendedRoute::Mcfg;
    o.mcfgBase = profile.mmioBase;
    if (a.contains("mcfg")) {
        const QJsonValue mcfg = a.value("mcfg");
        o.mcfg = !mcfg.isBool() || mcfg.toBool();
        if (mcfg.isObject())
            o.mcfgBase = number(mcfg.toObject().value("base"), "mcfg: base", MAX_PHYSICAL);
    }
    for (const QJsonValue& file : a.value("tables").toArray())
        o.tableFiles << file.toString();
    for (const QJsonValue& name : a.value("malformed").toArray()) {
        if (!malformedNames().count(name.toString()))
            fail("malformed: unknown variant \"" + name.toString() + "\"");
        o.malformed.insert(name.toString());
    }
    return o;
}

// ---- P-states of a CPU, as its firmware would describe them ------------------------------------

unsigned familyOf(const CpuProfile& cpu)
{
    auto leaf = cpu.cpuid.find(CPUID_LEAF_1);
    // Family 0 matches none of the known ones, so the states then get no frequency.
    if (leaf == cpu.cpuid.end())
        return 0;
    // The extended family is added only when the base family is 0xF: eax 0x00100F42 gives 0xF +
    // 0x01 = 0x10.
    const unsigned base = (leaf->second.eax >> 8) & 0xF;
    return base == 0xF ? base + ((leaf->second.eax >> 20) & 0xFF) : base;
}

// CpuFid [5:0], CpuDid [8:6], CpuVid [15:9], IddValue [39:32], IddDiv [41:40].
State stateFromRegister(unsigned family, uint64_t reg, int softwareIndex)
{
    const uint64_t fid = reg & 0x3F;
    const uint64_t did = (reg >> 6) & 0x7;
    const uint64_t vid = (reg >> 9) & 0x7F;
    const uint64_t idd = (reg >> 32) & 0xFF;
    const uint64_t iddDiv = (reg >> 40) & 0x3;
    State s;
    // In MHz: fid 0x10 with did 1 gives (100 * 32) >> 1 = 1600. Other families keep frequency 0,
    // and with it power 0.
    if (family == 0x10 || family == 0x15)
        s.frequency = (100 * (fid + 0x10)) >> did;
    else if (family == 0x11)
        s.frequency = (100 * (fid + 0x08)) >> did;
    // In milliwatts: vid 0x18 is 1.55 - 0.3 = 1.25 V, and IddValue 100 with IddDiv 1 is 10 A,
    // together about 12500. A vid above 124 makes the voltage negative; the power then stays 0,
    // because such a product must not be cast to an unsigned number.
    const double volts = 1.55 - 0.0125 * double(vid);
    double amps = double(idd);
    for (uint64_t i = 0; i < iddDiv; ++i)
        amps /= 10.0;
    if (volts > 0 && s.frequency != 0)
        s.power = uint64_t(volts * amps * 1000.0);
    // A P-state is selected by its software number, not by its register's, so the caller passes
    // the index with the boosted states already taken off.
    s.control = uint64_t(softwareIndex);
    s.status = uint64_t(softwareIndex);
    return s;
}

// Pirk2 (family 14h, model 10h and up) has no boosted states, whatever D18F4x15C holds.
bool withoutBoostedStates(const CpuProfile& cpu)
{
    auto leaf = cpu.cpuid.find(CPUID_LEAF_1);
    if (leaf == cpu.cpuid.end())
        return false;
    // The extended model is the high digit, the base model the low one: eax 0x00510F00 is family
    // 0x14, model 0x10, the first that matches.
    const unsigned model = (((leaf->second.eax >> 16) & 0xF) << 4) | ((leaf->second.eax >> 4) & 0xF);
    return familyOf(cpu) == PIRK_FAMILY && model >= PIRK2_FIRST_MODEL;
}

// The boosted count of the processor's own node; the processors are spread evenly over the
// nodes in operating-system order, as the presets lay them out.
int boostedStateCount(const Profile& profile, int processor)
{
    if (withoutBoostedStates(profile.cpus[processor]))
        return 0;
    // A profile without nodes counts as one, so the division below gives node 0; the loop then
    // finds nothing and the count is 0.
    const int nodes = std::max(static_cast<int>(profile.nodes.size()), 1);
    // Integer division: with 8 processors on 2 nodes, 0 to 3 belong to node 0 and 4 to 7 to node
    // 1. The processor must be a valid index into cpus, which statesOf checks first; the divisor
    // is then never 0.
    const int own = processor * nodes / static_cast<int>(profile.cpus.size());
    for (const NodeProfile& node : profile.nodes) {
        if (node.id != own)
            continue;
        auto function = node.functions.find(4);
        if (function == node.functions.end())
            return 0;
        auto reg = function->second.find(D18F4x15C);
        if (reg == function->second.end())
            return 0;
        // A register value of 0x08 gives 2 boosted states.
        return int((reg->second >> BOOST_COUNT_SHIFT) & BOOST_COUNT_MASK);
    }
    return 0;
}

std::vector<State> statesOf(const Profile& profile, const Options& o, int processor)
{
    // A list in the profile applies to each processor alike, including those beyond its CPUs.
    if (o.explicitStates)
        return o.states;
    std::vector<State> states;
    // The "processors" option may ask for more objects than there are CPUs; the surplus ones get
    // an empty state list.
    if (processor >= int(profile.cpus.size()))
        return states;
    const CpuProfile& cpu = profile.cpus[processor];
    const unsigned family = familyOf(cpu);
    const int boosted = boostedStateCount(profile, processor);
    // Software state 0 is the first register after the boosted ones: with 2 boosted, register 2
    // becomes state 0. A disabled register is passed over without renumbering the later ones, so
    // their control values still match their registers.
    for (int i = boosted; i < PSTATE_REGISTER_COUNT; ++i) {
        auto reg = cpu.msrs.find(MSR_C001_0064 + uint32_t(i));
        if (reg == cpu.msrs.end() || !(reg->second & PSTATE_ENABLE))
            continue;
        states.push_back(stateFromRegister(family, reg->second, i - boosted));
    }
    return states;
}

QByteArray pssObject(const std::vector<State>& states)
{
    std::vector<QByteArray> entries;
    // Readers find the six values by position, so their order is fixed.
    for (const State& s : states)
        entries.push_back(amlPackage({amlInteger(s.frequency), amlInteger(s.power),
                                      amlInteger(s.latency), amlInteger(s.busMasterLatency),
                                      amlInteger(s.control), amlInteger(s.status)}));
    return amlName("_PSS", amlPackage(entries));
}

QByteArray xpssObject(const std::vector<State>& states, int bufferSize)
{
    std::vector<QByteArray> entries;
    // Control and status are buffers here rather than integers, followed by two more of the same
    // size, all zero. A buffer size below 8 drops the high bytes of the values.
    for (const State& s : states)
        entries.push_back(amlPackage({amlInteger(s.frequency), amlInteger(s.power),
                                      amlInteger(s.latency), amlInteger(s.busMasterLatency),
                                      amlBuffer(le(s.control, bufferSize)),
                                      amlBuffer(le(s.status, bufferSize)),
                                      amlBuffer(le(0, bufferSize)),
                                      amlBuffer(le(0, bufferSize))}));
    return amlName("XPSS", amlPackage(entries));
}

// Covers processors first up to, but not including, last. The result is empty when the range is,
// or when neither kind of object is wanted, and collectTables then lists no SSDT.
QByteArray processorObjects(const Profile& profile, const Options& o, int first, int last)
{
    QByteArray processors;
    if (!o.pss && !o.xpss)
        return processors;  // no P-state objects: nothing to generate
    for (int i = first; i < last; ++i) {
        const std::vector<State> states = statesOf(profile, o, i);
        QByteArray body;
        if (o.pss)
            body += pssObject(states);
        if (o.xpss)
            body += xpssObject(states, o.xpssBufferSize);
        processors += amlProcessor(processorName(i), i, body);
    }
    return processors.isEmpty() ? processors : amlScope("\\_PR_", processors);
}

// ---- tables ------------------------------------------------------------------------------------

QByteArray tableHeader(const char* signature, int revision)
{
    // Length and checksum stay 0 here; finishTable fills them in and has to run after the last
    // change to the table.
    QByteArray header(HEADER_LENGTH, '\0');
    header.replace(0, 4, QByteArray(signature, 4));
    header[8] = char(revision);
    header.replace(10, 6, "XVRSIM");
    header.replace(16, 8, "VANTREL ");
    putLE(header, 24, 1, 4);
    header.replace(28, 4, "VSIM");
    putLE(header, 32, 1, 4);
    return header;
}

void finishTable(QByteArray& table)
{
    // The length goes in before the checksum, which covers it.
    putLE(table, 4, uint64_t(table.size()), 4);
    setChecksum(table, 9, table.size());
}

QByteArray definitionBlock(const char* signature, const QByteArray& aml)
{
    // Empty AML leaves the header alone, a table of 36 bytes.
    QByteArray table = tableHeader(signature, 2) + aml;
    finishTable(table);
    return table;
}

QByteArray mcfgTable(uint64_t base)
{
    // The 36-byte header, 8 reserved bytes and one allocation of 16 make 60 bytes.
    QByteArray table = tableHeader("MCFG", 1) + QByteArray(8, '\0');
    QByteArray allocation(16, '\0');
    putLE(allocation, 0, base, 8); // segment 0, buses 0-255
    allocation[11] = char(0xFF);
    table += allocation;
    finishTable(table);
    return table;
}

// The FACS has neither the common header nor a checksum, so finishTable must not be used on it: it
// would overwrite byte 9.
QByteArray facsTable()
{
    QByteArray table(FACS_LENGTH, '\0');
    table.replace(0, 4, "FACS");
    putLE(table, 4, FACS_LENGTH, 4);
    return table;
}

QByteArray readTableFile(const QString& directory, const QString& name)
{
    if (name.isEmpty())
        fail("tables: empty file name");
    // Relative names are looked up beside the profile, not in the working directory.
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir(directory).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("tables: cannot read \"" + path + "\": " + file.errorString());
    // One byte beyond the limit is asked for, so that a larger file shows itself without being
    // read whole.
    const QByteArray bytes = file.read(MAX_TABLE_FILE + 1);
    if (bytes.size() > MAX_TABLE_FILE)
        fail("tables: \"" + path + "\" is too large");
    // The size test has to come first, as getLE32 reads bytes 4 to 7 without checking.
    if (bytes.size() < HEADER_LENGTH || getLE32(bytes, 4) != uint32_t(bytes.size()))
        fail("tables: \"" + path + "\" is not one table (its length field differs from its size)");
    const QByteArray signature = bytes.left(4);
    // Root tables hold the addresses of the others, which are known only once those have been
    // placed.
    if (signature == "RSDT" || signature == "XSDT" || signature == "RSD ")
        fail("tables: \"" + path + "\": root tables are built by the machine");
    return bytes;
}

// Places tables one after another in physical memory.
class Placer
{
public:
    explicit Placer(uint64_t base) : m_next(base) {}
    uint64_t place(int size)
    {
        const uint64_t address = m_next;
        // The size is rounded up to 16 and 16 spare bytes follow: 60 moves on by 64 + 16 = 80. The
        // spare bytes leave room for a table that grows a little after it was placed, as a short
        // FACP does in buildFacp.
        m_next += uint64_t((size + TABLE_ALIGNMENT - 1) / TABLE_ALIGNMENT * TABLE_ALIGNMENT);
        m_next += TABLE_ALIGNMENT;
        return address;
    }

private:
    uint64_t m_next;
};

// The address is 0 until the table is placed; one that is not built keeps 0, and that is what the
// root pointer then carries for the XSDT.
struct Placed
{
    QByteArray bytes;
    uint64_t address = 0;
};

// What outlives the Builder. The root tables are copies of the final bytes, malformed lengths and
// entries included.
struct Built
{
    AcpiLayout layout;
    QByteArray rsdt;
    QByteArray xsdt;
    bool osTables = false;
};

// Must be held for every use of registry(), including while an iterator into it is in use.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<uint64_t, Built>& registry()
{
    // Keyed by machine id; building again under the same id replaces the entry.
    static std::map<uint64_t, Built> machines;
    return machines;
}

// Serves for one build() and is then dropped: collectTables appends to m_listed, so a second run
// would list the tables twice. Options are parsed in the constructor, so a bad value throws before
// memory is touched. Machine and profile are held by reference and must outlive it.
class Builder
{
public:
    Builder(Machine& machine, const Profile& profile)
        : m_machine(machine), m_profile(profile), m_options(parseOptions(profile)),
          m_low(DEFAULT_TABLE_BASE), m_high(HIGH_TABLE_BASE)
    {
    }

    Built build();

private:
    void collectTables();
    void buildFacp();
    QByteArray rootTable(const char* signature, int entrySize, bool listEntries);
    void placeAndWrite(Placed& table, bool high);
    void writeRootPointer();
    void setUefiWindow();
    void breakTables();

    Machine& m_machine;
    const Profile& m_profile;
    Options m_options;
    Placer m_low;
    Placer m_high;
    Placed m_facs;
    Placed m_dsdt;
    Placed m_facp;
    std::vector<Placed> m_listed;  // what the RSDT and XSDT list, FACP first
    Placed m_rsdt;
    Placed m_xsdt;
    Built m_built;
};

void Builder::collectTables()
{
    const int processors = m_options.processors >= 0 ? m_options.processors
                                                     : int(m_profile.cpus.size());
    // The DSDT describes the first processors and the SSDT the rest: with 4 processors and 1 for
    // the DSDT, that is processor 0 and processors 1 to 3.
    const int inDsdt = std::min(m_options.dsdtProcessors, processors);
    QByteArray dsdtAml = processorObjects(m_profile, m_options, 0, inDsdt);
    QByteArray ssdtAml = processorObjects(m_profile, m_options, inDsdt, processors);

    std::vector<QByteArray> files;
    for (const QString& name : m_options.tableFiles)
        files.push_back(readTableFile(m_profile.directory, name));

    m_dsdt.bytes = definitionBlock("DSDT", dsdtAml);
    m_facs.bytes = facsTable();
    QByteArray facp;
    std::vector<QByteArray> others;
    // A file replaces the generated DSDT, FACS or FACP of the same signature, the later of two
    // winning. Files with other signatures are added to the list.
    for (const QByteArray& file : files) {
        const QByteArray signature = file.left(4);
        if (signature == "DSDT")
            m_dsdt.bytes = file;
        else if (signature == "FACS")
            m_facs.bytes = file;
        else if (signature == "FACP")
            facp = file;
        else
            others.push_back(file);
    }
    m_facp.bytes = facp.isEmpty() ? tableHeader("FACP", 4) + QByteArray(FACP_LENGTH - HEADER_LENGTH, '\0')
                                  : facp;
    // The FACP has to stay at index 0: buildFacp and the layout take the front, and breakTables
    // takes index 1 as the first table after it. This is a copy, so later changes go to m_listed
    // and not to m_facp.
    m_listed.push_back(m_facp);
    if (m_options.generatedSsdt && !ssdtAml.isEmpty())
        m_listed.push_back(Placed{definitionBlock("SSDT", ssdtAml), 0});
    for (const QByteArray& other : others)
        m_listed.push_back(Placed{other, 0});
    if (m_options.mcfg)
        m_listed.push_back(Placed{mcfgTable(m_options.mcfgBase), 0});
}

// Runs after the FACS and DSDT are placed, whose addresses it writes, and before the FACP goes to
// memory. A FACP file too short for the two 32-bit pointers is padded to 44 bytes first.
void Builder::buildFacp()
{
    QByteArray& facp = m_listed.front().bytes;
    if (facp.size() < FACP_DSDT + 4)
        facp.append(QByteArray(FACP_DSDT + 4 - facp.size(), '\0'));
    putLE(facp, FACP_FIRMWARE_CTRL, m_options.broken("zeroFacs") ? 0 : m_facs.address, 4);
    putLE(facp, FACP_DSDT, m_options.broken("zeroDsdt") ? 0 : m_dsdt.address, 4);
    if (facp.size() >= FACP_X_DSDT + 8) {
        putLE(facp, FACP_X_FIRMWARE_CTRL, m_options.broken("zeroFacs") ? 0 : m_facs.address, 8);
        putLE(facp, FACP_X_DSDT, m_options.broken("zeroDsdt") ? 0 : m_dsdt.address, 8);
    }
    // Cut to 40 bytes, just before the DSDT pointer. finishTable still follows, so length and
    // checksum agree with the shortened table.
    if (m_options.broken("shortFacp"))
        facp.truncate(HEADER_LENGTH + 4);
    finishTable(facp);
}

// The entry size is 4 for the RSDT and 8 for the XSDT. Each listed table must have its address by
// now.
QByteArray Builder::rootTable(const char* signature, int entrySize, bool listEntries)
{
    QByteArray table = tableHeader(signature, 1);
    if (listEntries) {
        for (const Placed& entry : m_listed)
            table += le(entry.address, entrySize);
    }
    // The zero comes last, so a reader meets the good entries before it.
    if (m_options.broken("zeroEntry"))
        table += le(0, entrySize);
    finishTable(table);
    return table;
}

// For tables whose bytes are final. Those that change once addresses are known are given an
// address first and written later.
void Builder::placeAndWrite(Placed& table, bool high)
{
    Placer& placer = high ? m_high : m_low;
    table.address = placer.place(table.bytes.size());
    m_machine.pokeMemory(table.address, table.bytes);
}

void Builder::breakTables()
{
    // Lengths are broken after the checksums: a firmware bug, not a different table.
    if (m_options.broken("hugeLength") && m_listed.size() > 1) {
        // Index 1 is the first table after the FACP. Only the length field changes, so the
        // checksum no longer fits either.
        putLE(m_listed[1].bytes, 4, HUGE_LENGTH, 4);
        m_machine.pokeMemory(m_listed[1].address, m_listed[1].bytes);
    }
    if (m_options.broken("truncatedAml")) {
        for (Placed& table : m_listed) {
            // Only listed tables are searched, so the DSDT is left alone; the first table with a
            // P-state object is cut, at its _PSS if it has one. Its bytes all stay in memory, and
            // only the length claims less.
            const int pss = table.bytes.indexOf(QByteArray("\x08_PSS", 5));
            const int xpss = table.bytes.indexOf(QByteArray("\x08XPSS", 5));
            const int at = pss >= 0 ? pss : xpss;
            if (at < 0)
                continue;
            putLE(table.bytes, 4, uint64_t(at + 12), 4);  // ends inside the first package
            m_machine.pokeMemory(table.address, table.bytes);
            break;
        }
    }
}

void Builder::setUefiWindow()
{
    // The window ends at the 64 KB boundary after the root pointer, unless the profile set the
    // register itself.
    const uint64_t end = (m_options.rootPointer / UEFI_WINDOW_GRANULE + 1) * UEFI_WINDOW_GRANULE;
    for (const CpuProfile& cpu : m_profile.cpus) {
        if (cpu.msrs.count(MSR_C001_0112) == 0)
            m_machine.pokeMsr(cpu.osIndex, MSR_C001_0112, end & 0xFFFF0000u);
    }
}

void Builder::writeRootPointer()
{
    QByteArray rsdp(ROOT_POINTER_LENGTH, '\0');
    rsdp.replace(0, 8, "RSD PTR ");
    rsdp.replace(9, 6, "XVRSIM");
    rsdp[15] = char(m_options.revision);
    // The RSDT is placed low even when the other tables are above 4 GB, so four bytes hold its
    // address.
    putLE(rsdp, 16, m_options.broken("zeroRsdtAddress") ? 0 : m_rsdt.address, 4);
    putLE(rsdp, 20, m_options.broken("hugeRootPointerLength") ? 0xFFFFFFFFu : ROOT_POINTER_LENGTH,
          4);
    putLE(rsdp, 24, m_xsdt.address, 8);
    // The order matters: the second checksum covers all 36 bytes, the first checksum among them.
    // Both are computed after a malformed length has gone in, so that length is the only thing
    // wrong.
    setChecksum(rsdp, 8, ROOT_POINTER_V1_CHECKSUM_BYTES);
    setChecksum(rsdp, 32, ROOT_POINTER_LENGTH);
    m_machine.pokeMemory(m_options.rootPointer, rsdp);
    m_built.layout.rootPointer = m_options.rootPointer;
    if (m_options.uefi)
        setUefiWindow();
}

Built Builder::build()
{
    // The empty result is still registered, so a later lookup finds the machine and gets a table
    // of no bytes.
    if (!m_options.present)
        return m_built;
    collectTables();
    // These two are placed low in every case, because the FACP also points at them with 32-bit
    // fields.
    placeAndWrite(m_facs, false);
    placeAndWrite(m_dsdt, false);
    // Only addresses are given out here; writing waits for the loop below, as buildFacp still
    // changes the FACP.
    for (size_t i = 0; i < m_listed.size(); ++i)
        m_listed[i].address = (m_options.tablesAbove4G ? m_high : m_low).place(m_listed[i].bytes.size());
    buildFacp();
    for (Placed& table : m_listed)
        m_machine.pokeMemory(table.address, table.bytes);

    // The RSDT holds 32-bit addresses: with the tables above 4 GB it can list none of them.
    m_rsdt.bytes = rootTable("RSDT", 4, m_options.rsdt && !m_options.tablesAbove4G);
    // Shorter than the 36-byte header, and set after the checksum, which is not redone.
    if (m_options.broken("shortRsdt"))
        putLE(m_rsdt.bytes, 4, 20, 4);
    if (m_options.xsdt) {
        // The address is fixed now but the bytes are written only after the RSDT is placed,
        // because the variants below add an entry that needs one of the two addresses.
        m_xsdt.address = (m_options.tablesAbove4G ? m_high : m_low).place(
            int(m_rsdt.bytes.size()) * 2 + 16);
        m_xsdt.bytes = rootTable("XSDT", 8, true);
    }
    placeAndWrite(m_rsdt, false);
    if (m_options.xsdt) {
        if (m_options.broken("selfXsdt") || m_options.broken("rootTableCycle")) {
            const uint64_t target = m_options.broken("selfXsdt") ? m_xsdt.address : m_rsdt.address;
            // The extra entry is part of a table with correct length and checksum, so a reader can
            // notice the loop only by following it.
            m_xsdt.bytes += le(target, 8);
            finishTable(m_xsdt.bytes);
        }
        if (m_options.broken("shortXsdt"))
            putLE(m_xsdt.bytes, 4, 20, 4);
        m_machine.pokeMemory(m_xsdt.address, m_xsdt.bytes);
    }
    // The RSDT can point back only at an XSDT below 4 GB. It was written already, so it is
    // finished and written again, its four more bytes fitting in the spare ones that Placer
    // leaves.
    if (m_options.broken("rootTableCycle") && m_xsdt.address <= 0xFFFFFFFFu) {
        m_rsdt.bytes += le(m_xsdt.address, 4);
        finishTable(m_rsdt.bytes);
        m_machine.pokeMemory(m_rsdt.address, m_rsdt.bytes);
    }
    // Has to follow the last finishTable, which would put the lengths right again.
    breakTables();
    // Without a root pointer the tables still lie in memory and the layout still tells where, but
    // no UEFI window is set.
    if (!m_options.broken("noRootPointer"))
        writeRootPointer();

    m_built.layout.rsdt = m_rsdt.address;
    m_built.layout.xsdt = m_xsdt.address;
    m_built.layout.facp = m_listed.front().address;
    m_built.layout.facs = m_facs.address;
    m_built.layout.dsdt = m_dsdt.address;
    // The last match counts: a generated MCFG is listed after one from a file.
    for (const Placed& table : m_listed) {
        if (table.bytes.left(4) == "MCFG")
            m_built.layout.mcfg = table.address;
    }
    m_built.rsdt = m_rsdt.bytes;
    m_built.xsdt = m_xsdt.bytes;
    m_built.osTables = m_options.osTables;
    return m_built;
}

} // namespace

bool buildAcpiTables(Machine& machine, const Profile& profile, QString* error)
{
    Built built;
    try {
        // Runs outside the lock, which covers only the registry. In this code fail() is reached
        // from the constructor and collectTables alone, before the first write to memory, so a
        // refused profile leaves no half-built tables.
        built = Builder(machine, profile).build();
    } catch (const std::exception& e) {
        // The caller may pass null when it does not want the reason. An entry from an earlier
        // build stays registered.
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    std::lock_guard<std::mutex> guard(registryLock());
    registry()[machine.id()] = built;
    return true;
}

bool acpiFirmwareTable(const Machine& machine, uint32_t tableId, QByteArray& table)
{
    // The id is the signature's four characters read as a little-endian number: "XSDT" is
    // 0x54445358.
    const bool xsdt = tableId == getLE32("XSDT", 0);
    if (!xsdt && tableId != getLE32("RSDT", 0))
        return false;
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(machine.id());
    if (it == registry().end())
        return false;
    // True with an empty table means that the machine is known but shows no such table to the
    // operating system; false means another id or a machine that was not built.
    table = it->second.osTables ? (xsdt ? it->second.xsdt : it->second.rsdt) : QByteArray();
    return true;
}

// On false the caller's layout is left as it was.
bool acpiLayout(const Machine& machine, AcpiLayout& layout)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(machine.id());
    if (it == registry().end())
        return false;
    layout = it->second.layout;
    return true;
}

} // namespace sim
