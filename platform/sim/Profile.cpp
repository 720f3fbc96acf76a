/*
 * Builds a Profile, the description of a simulated machine, from JSON. A document is first merged
 * over its chain of base presets, then each section is parsed and checked into plain structures,
 * CPUs before the overrides and faults that refer to them. Helpers report bad input by throwing
 * through fail; the public loaders catch that and return an invalid Profile with the message in
 * the caller's error string. The remaining methods look up or edit the entries of a profile
 * already built, keeping the APIC ID in CPUID leaf 1 in step and PCI offsets dword aligned.
 */
#include "platform/sim/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace sim {

namespace {

constexpr int MAX_BASE_DEPTH = 8;
constexpr int MAX_CPUS = 64;
constexpr int MAX_NODES = 8;
constexpr int NODE_FUNCTIONS = 7; // functions 0-6 (function 6: NB P-state registers of some families)
constexpr uint32_t CONFIG_SPACE_SIZE = 0x1000;
// Limits profile files as well as memory block files.
constexpr uint64_t MAX_MEMORY_BLOCK = 16u * 1024u * 1024u;
constexpr uint32_t CPUID_LEAF_1 = 1;
constexpr uint32_t APIC_ID_SHIFT = 24;
// The initial APIC ID, bits [31:24] of EBX in leaf 1.
constexpr uint32_t APIC_ID_MASK = 0xFFu << APIC_ID_SHIFT;

// Derives from a standard exception, so the loaders' single catch of std::exception covers it
// along with errors thrown by the standard library.
class ProfileError : public std::runtime_error
{
public:
    explicit ProfileError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

[[noreturn]] void fail(const QString& text)
{
    throw ProfileError(text);
}

// JSON numbers are taken as they are, but strings are always hexadecimal, with or without 0x: 10
// is ten and "10" is sixteen. Object keys are strings, so register numbers used as keys are always
// hexadecimal.
uint64_t parseNumber(const QJsonValue& value, const QString& where, uint64_t max = ~0ull)
{
    uint64_t result = 0;
    if (value.isDouble()) {
        double d = value.toDouble();
        // The bound is 2^53 - 1, up to which a double holds every integer exactly; larger values
        // have to be written as strings. The range is tested before the cast, because casting a
        // double that does not fit is undefined.
        if (d < 0 || d > 9007199254740991.0 || d != double(uint64_t(d)))
            fail(QString("%1: not a non-negative integer").arg(where));
        result = uint64_t(d);
    } else if (value.isString()) {
        QString text = value.toString().trimmed();
        if (text.startsWith("0x", Qt::CaseInsensitive))
            text = text.mid(2);
        // Underscores may group digits, as in "0xC001_0064". The limit of 16 digits below is 64
        // bits, and leading zeros count towards it.
        text.remove('_');
        if (text.isEmpty() || text.size() > 16
            || !QRegularExpression("^[0-9A-Fa-f]+$").match(text).hasMatch())
            fail(QString("%1: \"%2\" is not a hexadecimal number").arg(where, value.toString()));
        bool ok = false;
        result = text.toULongLong(&ok, 16);
        if (!ok)
            fail(QString("%1: \"%2\" is not a hexadecimal number").arg(where, value.toString()));
    } else {
        fail(QString("%1: a number or hexadecimal string is expected").arg(where));
    }
    if (result > max)
        fail(QString("%1: value out of range").arg(where));
    return result;
}

// Takes JSON numbers only, no hexadecimal strings. A missing key arrives as an undefined value and
// fails here too, so callers need no separate check for required keys.
int parseInt(const QJsonValue& value, const QString& where, int max)
{
    if (!value.isDouble())
        fail(QString("%1: an integer is expected").arg(where));
    double d = value.toDouble();
    if (d < 0 || d > max || d != double(int(d)))
        fail(QString("%1: integer from 0 to %2 expected").arg(where).arg(max));
    return int(d);
}

QJsonObject objectAt(const QJsonObject& parent, const QString& key)
{
    QJsonValue v = parent.value(key);
    // A missing or null section becomes an empty object, which lets callers loop over it without a
    // test; a section of another type is an error.
    if (v.isUndefined() || v.isNull())
        return QJsonObject();
    if (!v.isObject())
        fail(QString("\"%1\" must be an object").arg(key));
    return v.toObject();
}

// Deep merge: objects key by key, anything else replaced; null removes the key.
QJsonObject merge(const QJsonObject& base, const QJsonObject& over)
{
    QJsonObject result = base;
    for (auto it = over.begin(); it != over.end(); ++it) {
        // Keys are matched as text, so an override has to spell a register the way the base does
        // to replace or remove it here.
        if (it.value().isNull()) {
            result.remove(it.key());
        } else if (it.value().isObject() && result.value(it.key()).isObject()) {
            // For example, A=1, B=2 overlaid with A=null, C=3 gives B=2, C=3.
            result.insert(it.key(), merge(result.value(it.key()).toObject(), it.value().toObject()));
        } else {
            // An array replaces the base's whole array. An object without a counterpart in the
            // base is inserted unchanged, nulls inside included, which is why the register parsers
            // handle null themselves.
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

QJsonObject readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QString("cannot read machine profile \"%1\": %2").arg(path, file.errorString()));
    // Asking for one byte more than the limit tells a file of exactly that size from a larger one
    // without reading all of the latter.
    QByteArray bytes = file.read(MAX_MEMORY_BLOCK + 1);
    if (bytes.size() > int(MAX_MEMORY_BLOCK))
        fail(QString("machine profile \"%1\" is too large").arg(path));
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QString("machine profile \"%1\": %2 at offset %3")
                 .arg(path, error.errorString()).arg(error.offset));
    if (!doc.isObject())
        fail(QString("machine profile \"%1\": the document must be an object").arg(path));
    return doc.object();
}

// The name becomes part of a file path. Separators do not match the pattern and ".." is refused,
// so "a/b" and "a..b" are both errors.
bool validPresetName(const QString& name)
{
    return QRegularExpression("^[A-Za-z0-9][A-Za-z0-9_.-]*$").match(name).hasMatch()
        && !name.contains("..");
}

QString presetPath(const QString& name)
{
    if (!validPresetName(name))
        fail(QString("\"%1\" is not a machine preset name").arg(name));
    QString path = QDir(Profile::presetDirectory()).filePath(name + ".json");
    if (!QFileInfo(path).isFile())
        fail(QString("unknown machine preset \"%1\" (presets: %2)")
                 .arg(name, Profile::presetNames().join(", ")));
    return path;
}

// Resolves "base" chains.
QJsonObject resolveBase(QJsonObject document, int depth)
{
    QJsonValue base = document.value("base");
    // The end of the chain: a document without a base is returned as it is.
    if (base.isUndefined() || base.isNull())
        return document;
    if (!base.isString())
        fail("\"base\" must be a preset name");
    // The document itself is at depth 0, so up to eight bases can be stacked. A preset that leads
    // back to itself runs into the same limit instead of recursing forever.
    if (depth >= MAX_BASE_DEPTH)
        fail("\"base\" presets nest too deep (a cycle?)");
    // The parent is fully resolved before the merge, so the document nearest to the caller has the
    // last word on each key.
    QJsonObject parent = resolveBase(readJsonFile(presetPath(base.toString())), depth + 1);
    document.remove("base");
    // Name and description belong to the preset that states them. A derived document without a
    // name stays unnamed here, and fromFile then names it after its file.
    parent.remove("name");
    parent.remove("description");
    return merge(parent, document);
}

// Patches the given map instead of replacing it: parseCpus calls it once for the registers shared
// by all CPUs and again for the overrides of one CPU, where null takes a shared leaf away.
void parseCpuid(const QJsonObject& object, std::map<uint32_t, CpuidLeaf>& leaves)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        uint32_t leaf = uint32_t(parseNumber(it.key(), "cpuid leaf", 0xFFFFFFFFu));
        if (it.value().isNull()) {
            leaves.erase(leaf);
            continue;
        }
        QJsonArray regs = it.value().toArray();
        if (!it.value().isArray() || regs.size() != 4)
            fail(QString("cpuid leaf %1: four registers [eax, ebx, ecx, edx] expected").arg(it.key()));
        QString where = QString("cpuid leaf %1").arg(it.key());
        CpuidLeaf l;
        l.eax = uint32_t(parseNumber(regs[0], where, 0xFFFFFFFFu));
        l.ebx = uint32_t(parseNumber(regs[1], where, 0xFFFFFFFFu));
        l.ecx = uint32_t(parseNumber(regs[2], where, 0xFFFFFFFFu));
        l.edx = uint32_t(parseNumber(regs[3], where, 0xFFFFFFFFu));
        leaves[leaf] = l;
    }
}

// Works as a patch like parseCpuid, with null removing a register. Values may use all 64 bits, so
// no maximum is passed for them.
void parseMsrs(const QJsonObject& object, std::map<uint32_t, uint64_t>& msrs)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        uint32_t msr = uint32_t(parseNumber(it.key(), "MSR number", 0xFFFFFFFFu));
        if (it.value().isNull())
            msrs.erase(msr);
        else
            msrs[msr] = parseNumber(it.value(), QString("MSR %1").arg(it.key()));
    }
}

// "F3xDC", "D18F4x15C" -> function, offset
void parseNodeRegister(const QString& key, int& function, uint16_t& offset)
{
    // "D18F4x15C" gives function 4 and offset 0x15C. Three hexadecimal digits cannot exceed 0xFFF,
    // the end of the configuration space. Function 7 matches the pattern on purpose of the range
    // check below, which has a clearer message for it.
    QRegularExpressionMatch m =
        QRegularExpression("^(?:D18)?F([0-7])x([0-9A-Fa-f]{1,3})$").match(key.trimmed());
    if (!m.hasMatch())
        fail(QString("\"%1\" is not a northbridge register (F<function>x<offset>)").arg(key));
    function = m.captured(1).toInt();
    offset = uint16_t(m.captured(2).toUInt(nullptr, 16));
    if (function >= NODE_FUNCTIONS)
        fail(QString("\"%1\": northbridge functions are 0 to 6").arg(key));
    if (offset % 4 != 0)
        fail(QString("\"%1\": the offset must be dword aligned").arg(key));
}

// Also a patch: parseNodes fills the common registers with it and then applies each node's own
// ones on top.
void parseNodePci(const QJsonObject& object, std::map<int, std::map<uint16_t, uint32_t>>& functions)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        int function = 0;
        uint16_t offset = 0;
        parseNodeRegister(it.key(), function, offset);
        if (it.value().isNull())
            functions[function].erase(offset);
        else
            functions[function][offset] = uint32_t(parseNumber(it.value(), it.key(), 0xFFFFFFFFu));
    }
}

void setApicId(CpuProfile& cpu)
{
    // Creates leaf 1 if the CPU has none. Only the top byte of EBX changes: APIC ID 5 makes it
    // 0x05 and leaves the lower 24 bits alone.
    CpuidLeaf& leaf1 = cpu.cpuid[CPUID_LEAF_1];
    leaf1.ebx = (leaf1.ebx & ~APIC_ID_MASK) | (uint32_t(cpu.apicId & 0xFF) << APIC_ID_SHIFT);
}

QByteArray readMemoryFile(const QString& directory, const QString& name)
{
    if (name.isEmpty())
        fail("memory block: empty file name");
    // Relative names start from the directory given to fromJson, which fromFile sets to the folder
    // of the profile it loads.
    QString path = QFileInfo(name).isAbsolute() ? name : QDir(directory).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QString("memory block: cannot read \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(MAX_MEMORY_BLOCK + 1);
    if (bytes.size() > int(MAX_MEMORY_BLOCK))
        fail(QString("memory block: \"%1\" is too large").arg(path));
    return bytes;
}

void parseCpus(const QJsonObject& doc, Profile& p)
{
    // The shared registers are collected once and copied into every CPU, so that an override later
    // changes one CPU's copy only.
    std::map<uint32_t, CpuidLeaf> cpuid;
    std::map<uint32_t, uint64_t> msrs;
    parseCpuid(objectAt(doc, "cpuid"), cpuid);
    parseMsrs(objectAt(doc, "msrs"), msrs);

    std::vector<std::pair<int, int>> ids; // os, apic
    // CPUs come either as a list of index pairs or as a count. If both are present, the list wins
    // and the count is not looked at.
    if (doc.contains("cpus")) {
        if (!doc.value("cpus").isArray())
            fail("\"cpus\" must be an array");
        for (const QJsonValue& v : doc.value("cpus").toArray()) {
            // An entry that is not an object turns into an empty one and fails on the missing
            // "os".
            QJsonObject o = v.toObject();
            ids.emplace_back(parseInt(o.value("os"), "cpus: \"os\"", MAX_CPUS - 1),
                             parseInt(o.value("apic"), "cpus: \"apic\"", 255));
        }
    } else {
        int count = doc.contains("cpuCount") ? parseInt(doc.value("cpuCount"), "cpuCount", MAX_CPUS) : 0;
        QJsonArray apics = doc.value("apicIds").toArray();
        // A list of APIC IDs needs "cpuCount" beside it, since the count is otherwise 0 and a list
        // with entries does not match.
        if (doc.contains("apicIds") && apics.size() != count)
            fail("\"apicIds\" must list one APIC ID per CPU");
        // Operating-system indexes are simply 0 to count - 1. Without a list the APIC ID equals
        // the index; with 4 CPUs and the list 0, 1, 4, 5, CPU 2 gets APIC ID 4.
        for (int i = 0; i < count; ++i)
            ids.emplace_back(i, apics.isEmpty() ? i : parseInt(apics[i], "apicIds", 255));
    }
    if (ids.size() > size_t(MAX_CPUS))
        fail("a machine has at most 64 CPUs");
    for (const auto& id : ids) {
        // Indexes have to be unique because lookups by index stop at the first match, and a second
        // entry could not be reached.
        for (const CpuProfile& c : p.cpus)
            if (c.osIndex == id.first)
                fail(QString("CPU %1 is listed twice").arg(id.first));
        CpuProfile cpu;
        cpu.osIndex = id.first;
        cpu.apicId = id.second;
        cpu.cpuid = cpuid;
        cpu.msrs = msrs;
        p.cpus.push_back(cpu);
    }

    QJsonObject overrides = objectAt(doc, "cpuOverrides");
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        bool ok = false;
        // CPU numbers are decimal here, unlike the register keys inside the override, which are
        // hexadecimal.
        int os = it.key().toInt(&ok);
        CpuProfile* cpu = ok ? p.cpu(os) : nullptr;
        if (!cpu)
            fail(QString("cpuOverrides: no CPU \"%1\"").arg(it.key()));
        QJsonObject o = it.value().toObject();
        parseCpuid(objectAt(o, "cpuid"), cpu->cpuid);
        parseMsrs(objectAt(o, "msrs"), cpu->msrs);
    }
    // Runs after the overrides, as these may replace leaf 1. The APIC ID of the CPU entry
    // therefore wins over whatever EBX the document gives.
    for (CpuProfile& cpu : p.cpus)
        setApicId(cpu);
}

void parseNodes(const QJsonObject& doc, Profile& p)
{
    // Each node starts with a copy of these registers, whether it comes from "nodeCount" or from
    // the "nodes" list.
    std::map<int, std::map<uint16_t, uint32_t>> common;
    parseNodePci(objectAt(doc, "nodePci"), common);
    int count = doc.contains("nodeCount") ? parseInt(doc.value("nodeCount"), "nodeCount", MAX_NODES) : 0;
    for (int i = 0; i < count; ++i) {
        NodeProfile node;
        node.id = i;
        node.functions = common;
        p.nodes.push_back(node);
    }
    if (doc.contains("nodes") && !doc.value("nodes").isArray())
        fail("\"nodes\" must be an array");
    for (const QJsonValue& v : doc.value("nodes").toArray()) {
        QJsonObject o = v.toObject();
        int id = parseInt(o.value("id"), "nodes: \"id\"", MAX_NODES - 1);
        NodeProfile* node = p.node(id);
        // An entry patches a node that exists or adds a new one: "nodeCount" 1 with an entry of id
        // 3 yields nodes 0 and 3. A repeated id patches the same node again.
        if (!node) {
            NodeProfile n;
            n.id = id;
            n.functions = common;
            p.nodes.push_back(n);
            // Points at the stored copy, so that the patch below reaches the profile and not the
            // local n.
            node = &p.nodes.back();
        }
        parseNodePci(objectAt(o, "pci"), node->functions);
    }
}

void parsePciDevices(const QJsonObject& doc, Profile& p)
{
    for (const QJsonValue& v : doc.value("pciDevices").toArray()) {
        QJsonObject o = v.toObject();
        PciFunctionProfile f;
        f.bus = parseInt(o.value("bus"), "pciDevices: \"bus\"", 255);
        f.device = parseInt(o.value("device"), "pciDevices: \"device\"", 31);
        f.function = parseInt(o.value("function"), "pciDevices: \"function\"", 7);
        // These device numbers belong to the nodes. Keeping them out of this list means a register
        // has one source only.
        if (f.bus == 0 && f.device >= 0x18 && f.device < 0x18 + MAX_NODES)
            fail("pciDevices: bus 0 devices 18h-1Fh are northbridges; use \"nodes\"");
        QJsonObject regs = objectAt(o, "regs");
        for (auto it = regs.begin(); it != regs.end(); ++it) {
            // The last dword of the space starts at 0xFFC, hence the maximum.
            uint64_t offset = parseNumber(it.key(), "pciDevices register", CONFIG_SPACE_SIZE - 4);
            if (offset % 4 != 0)
                fail("pciDevices: register offsets must be dword aligned");
            f.dwords[uint16_t(offset)] = uint32_t(parseNumber(it.value(), "pciDevices value", 0xFFFFFFFFu));
        }
        p.pciDevices.push_back(f);
    }
}

void parseRoute(const QJsonObject& doc, Profile& p)
{
    QJsonObject ext = objectAt(doc, "extendedConfig");
    QString route = ext.value("route").toString("none");
    if (route == "cf8")
        p.route = ExtendedRoute::Cf8;
    else if (route == "mmio")
        p.route = ExtendedRoute::Mmio;
    else if (route == "mcfg")
        p.route = ExtendedRoute::Mcfg;
    else if (route == "none")
        p.route = ExtendedRoute::None;
    else
        fail(QString("extendedConfig: unknown route \"%1\"").arg(route));
    // The maximum is compared as a number and does not clear low bits; alignment is tested further
    // down.
    if (ext.contains("base"))
        p.mmioBase = parseNumber(ext.value("base"), "extendedConfig: base", 0x0000FFFFFFF00000ull);
    if (ext.contains("busRange"))
        p.busRange = parseInt(ext.value("busRange"), "extendedConfig: busRange", 8);
    // Only the memory-mapped routes need a base. The low 20 bits must be clear: 0xE0000000 passes,
    // 0xE0080000 does not.
    if ((p.route == ExtendedRoute::Mmio || p.route == ExtendedRoute::Mcfg)
        && (p.mmioBase == 0 || (p.mmioBase & 0xFFFFF) != 0))
        fail("extendedConfig: a memory-mapped route needs a nonzero base aligned to 1 MB");
}

void parseOs(const QJsonObject& doc, Profile& p)
{
    QJsonObject os = objectAt(doc, "os");
    // Keys left out keep the values the Profile was constructed with; only the firmware type is
    // set in every case, to BIOS by default.
    if (os.contains("processorCount"))
        p.os.processorCount = parseInt(os.value("processorCount"), "os: processorCount", 1024);
    if (os.contains("processMask"))
        p.os.processMask = parseNumber(os.value("processMask"), "os: processMask");
    if (os.contains("version")) {
        QStringList parts = os.value("version").toString().split('.');
        bool ok1 = false, ok2 = false, ok3 = false;
        if (parts.size() != 3)
            fail("os: version must be major.minor.build");
        p.os.major = parts[0].toUInt(&ok1);
        p.os.minor = parts[1].toUInt(&ok2);
        p.os.build = parts[2].toUInt(&ok3);
        if (!ok1 || !ok2 || !ok3)
            fail("os: version must be major.minor.build");
    }
    QString firmware = os.value("firmware").toString("bios");
    if (firmware != "bios" && firmware != "uefi")
        fail("os: firmware must be \"bios\" or \"uefi\"");
    p.os.uefi = firmware == "uefi";
}

void parseMemory(const QJsonObject& doc, Profile& p)
{
    for (const QJsonValue& v : doc.value("memory").toArray()) {
        QJsonObject o = v.toObject();
        MemoryBlock block;
        block.address = parseNumber(o.value("address"), "memory: address", 0x0000FFFFFFFFFFFFull);
        // Inline bytes take precedence, and "file" is read only when there is no "hex". White
        // space is dropped first, so a dump may be laid out in rows: "DE AD BE EF" is four bytes.
        if (o.contains("hex")) {
            QString hex = o.value("hex").toString();
            hex.remove(QRegularExpression("\\s"));
            // Checked up front because QByteArray::fromHex skips characters that are not
            // hexadecimal digits instead of reporting them.
            if (hex.size() % 2 != 0 || !QRegularExpression("^[0-9A-Fa-f]*$").match(hex).hasMatch())
                fail("memory: \"hex\" must be pairs of hexadecimal digits");
            block.bytes = QByteArray::fromHex(hex.toLatin1());
        } else {
            block.bytes = readMemoryFile(p.directory, o.value("file").toString());
        }
        p.memory.push_back(block);
    }
}

FaultProfile::Access parseAccess(const QJsonValue& value)
{
    // A fault without this key applies to reads and writes alike.
    const QString access = value.toString("any");
    if (access == "read")
        return FaultProfile::Read;
    if (access == "write")
        return FaultProfile::Write;
    if (access != "any")
        fail("faults: \"access\" must be \"read\", \"write\" or \"any\"");
    return FaultProfile::Any;
}

// A fault names one kind and only the keys that kind takes: a key the machine does not know
// ("mode": "once") would otherwise be taken for a fault that fires always.
void checkFaultKeys(const QJsonValue& value)
{
    if (!value.isObject())
        fail("faults: every fault must be an object");
    const QJsonObject o = value.toObject();
    for (const QString& key : o.keys())
        if (key != "cpuid" && key != "msr" && key != "pci" && key != "access" && key != "cpu" && key != "node")
            fail(QString("faults: unknown key \"%1\"").arg(key));
    // Counts how many kinds are named. Zero passes here and is refused by parseFaults, in the last
    // branch of its chain.
    if (int(o.contains("cpuid")) + int(o.contains("msr")) + int(o.contains("pci")) > 1)
        fail("faults: one of \"cpuid\", \"msr\" and \"pci\" in every fault, not two");
    if (o.contains("access") && o.contains("cpuid"))
        fail("faults: \"access\" belongs to an \"msr\" or \"pci\" fault");
    if (o.contains("node") && !o.contains("pci"))
        fail("faults: \"node\" belongs to a \"pci\" fault");
    if (o.contains("cpu") && o.contains("pci"))
        fail("faults: \"cpu\" belongs to a \"cpuid\" or \"msr\" fault");
}

bool hasCpu(const Profile& p, int osIndex)
{
    for (const CpuProfile& cpu : p.cpus)
        if (cpu.osIndex == osIndex)
            return true;
    return false;
}

// [{"cpuid": "<leaf>", "cpu": n}, {"msr": "<msr>", "access": "read", "cpu": n},
// {"pci": "F4x15C", "access": "read", "node": n}]: without "cpu" every CPU, without "node"
// every node.
void parseFaults(const QJsonObject& doc, Profile& p)
{
    const QJsonValue section = doc.value("faults");
    if (section.isUndefined() || section.isNull())
        return;
    if (!section.isArray())
        fail("\"faults\" must be a list");
    for (const QJsonValue& v : section.toArray()) {
        // Comes first, so the branches below can rely on an object with a single kind and no key
        // that belongs to another one.
        checkFaultKeys(v);
        const QJsonObject o = v.toObject();
        FaultProfile fault;
        if (o.contains("cpuid")) {
            fault.kind = FaultProfile::Cpuid;
            fault.reg = uint32_t(parseNumber(o.value("cpuid"), "faults: cpuid", 0xFFFFFFFFull));
        } else if (o.contains("msr")) {
            fault.kind = FaultProfile::Msr;
            fault.reg = uint32_t(parseNumber(o.value("msr"), "faults: msr", 0xFFFFFFFFull));
            fault.access = parseAccess(o.value("access"));
        } else if (o.contains("pci")) {
            fault.kind = FaultProfile::Pci;
            uint16_t offset = 0;
            // Takes the same spelling as the node registers: "F4x15C" becomes function 4 and
            // register 0x15C.
            parseNodeRegister(o.value("pci").toString(), fault.function, offset);
            fault.reg = offset;
            fault.access = parseAccess(o.value("access"));
            if (o.contains("node"))
                fault.node = parseInt(o.value("node"), "faults: node", MAX_NODES - 1);
        } else {
            fail("faults: \"cpuid\", \"msr\" or \"pci\" expected in every fault");
        }
        if (o.contains("cpu"))
            fault.cpu = parseInt(o.value("cpu"), "faults: cpu", MAX_CPUS - 1);
        // Compares with the CPUs already in the profile, so parseCpus has to run before this. Node
        // numbers are checked for their range only.
        if (fault.cpu >= 0 && !hasCpu(p, fault.cpu))
            fail(QString("faults: the machine has no CPU %1").arg(fault.cpu));
        p.faults.push_back(fault);
    }
}

void parseDocument(const QJsonObject& doc, Profile& p)
{
    // Keeps the document after merging, with the contents of its base presets included.
    p.json = doc;
    p.name = doc.value("name").toString(p.name);
    p.model = doc.value("model").toString("plain");
    QJsonObject driver = objectAt(doc, "driver");
    p.driverPresent = driver.value("present").toBool(true);
    if (driver.contains("devices"))
        p.driverDevices = parseInt(driver.value("devices"), "driver: devices", 16);
    // Without a driver there are no devices, whatever "devices" says.
    if (!p.driverPresent)
        p.driverDevices = 0;
    parseCpus(doc, p);
    parseNodes(doc, p);
    parsePciDevices(doc, p);
    parseRoute(doc, p);
    parseOs(doc, p);
    parseMemory(doc, p);
    // These two sections are only checked to be objects and then kept as JSON; their readers pick
    // out the keys they know, as PStateModel does with "startPState".
    p.acpi = objectAt(doc, "acpi");
    p.behaviour = objectAt(doc, "behaviour");
    parseFaults(doc, p);
}

} // namespace

Profile Profile::fromJson(const QJsonObject& document, QString* error, const QString& directory)
{
    Profile p;
    p.directory = directory;
    try {
        parseDocument(resolveBase(document, 0), p);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        // Returns a fresh Profile, so a caller never gets one that was filled halfway when parsing
        // failed.
        return Profile();
    }
    // Set only after every section has been parsed. On success the error string is cleared as
    // well, so an old message does not linger.
    p.valid = true;
    if (error)
        error->clear();
    return p;
}

Profile Profile::fromFile(const QString& path, QString* error)
{
    QJsonObject document;
    try {
        document = readJsonFile(path);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return Profile();
    }
    Profile p = fromJson(document, error, QFileInfo(path).absolutePath());
    // The document's own name goes first; otherwise the file name without its last suffix is used,
    // "a.b.json" giving "a.b". A failed load stays unnamed.
    if (p.name.isEmpty() && p.isValid())
        p.name = QFileInfo(path).completeBaseName();
    return p;
}

Profile Profile::preset(const QString& name, QString* error)
{
    QString path;
    try {
        path = presetPath(name);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return Profile();
    }
    Profile p = fromFile(path, error);
    if (p.isValid() && p.name.isEmpty())
        p.name = name;
    return p;
}

Profile Profile::load(const QString& nameOrPath, QString* error)
{
    // Anything with a slash or ending in ".json" is a path, the rest a preset name. A file in the
    // current directory with another suffix has to be written with "./" in front.
    if (nameOrPath.contains('/') || nameOrPath.endsWith(".json"))
        return fromFile(nameOrPath, error);
    return preset(nameOrPath, error);
}

QString Profile::presetDirectory()
{
    // Read on each call, so a change of the environment variable takes effect at the next lookup.
    // Unset or empty, it leaves the presets of the source tree in use.
    QByteArray overridden = qgetenv("VANTREL_PRESET_DIR");
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);
    return QString(VANTREL_SOURCE_DIR) + "/platform/sim/presets";
}

QStringList Profile::presetNames()
{
    QStringList names;
    // Strips just the ".json" that presetPath appends again, so dotted names survive the round
    // trip. The list is sorted by name.
    for (const QFileInfo& info : QDir(presetDirectory()).entryInfoList({"*.json"}, QDir::Files, QDir::Name))
        names << info.completeBaseName();
    return names;
}

// The pointer refers to an element of cpus, so it should not be kept across calls that add CPUs.
CpuProfile* Profile::cpu(int osIndex)
{
    for (CpuProfile& c : cpus)
        if (c.osIndex == osIndex)
            return &c;
    return nullptr;
}

NodeProfile* Profile::node(int id)
{
    for (NodeProfile& n : nodes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Adds the register where it is absent and replaces it elsewhere, on the CPUs present at the time
// of the call.
void Profile::setMsr(uint32_t msr, uint64_t value)
{
    for (CpuProfile& c : cpus)
        c.msrs[msr] = value;
}

void Profile::setMsr(int osIndex, uint32_t msr, uint64_t value)
{
    // An unknown CPU is ignored without an error, and none is created.
    if (CpuProfile* c = cpu(osIndex))
        c->msrs[msr] = value;
}

void Profile::removeMsr(uint32_t msr)
{
    for (CpuProfile& c : cpus)
        c.msrs.erase(msr);
}

void Profile::setCpuid(uint32_t leaf, const CpuidLeaf& value)
{
    for (CpuProfile& c : cpus) {
        c.cpuid[leaf] = value;
        // The same leaf goes to every CPU, so its EBX would give them all one APIC ID; each CPU's
        // own is put back.
        if (leaf == CPUID_LEAF_1)
            setApicId(c);
    }
}

void Profile::setNodePci(int nodeId, int function, uint16_t offset, uint32_t value)
{
    NodeProfile* n = node(nodeId);
    // A node created here holds only the register being set, not those the other nodes have in
    // common.
    if (!n) {
        NodeProfile created;
        created.id = nodeId;
        nodes.push_back(created);
        n = &nodes.back();
    }
    // Rounds down to the dword: offset 0x15E writes 0x15C.
    n->functions[function][uint16_t(offset & ~3u)] = value;
}

void Profile::setNodePciAll(int function, uint16_t offset, uint32_t value)
{
    // Reaches existing nodes only; with an empty list nothing happens, whereas setNodePci would
    // create the node.
    for (NodeProfile& n : nodes)
        n.functions[function][uint16_t(offset & ~3u)] = value;
}

void Profile::removeNodePci(int function, uint16_t offset)
{
    for (NodeProfile& n : nodes)
        n.functions[function].erase(uint16_t(offset & ~3u));
}

CpuProfile& Profile::addCpu(int osIndex, int apicId)
{
    CpuProfile c;
    // The new CPU is a copy of the first one, including any overrides made to it. On an empty
    // machine it starts from a default CpuProfile.
    if (!cpus.empty())
        c = cpus.front();
    c.osIndex = osIndex;
    c.apicId = apicId;
    // Needed after the copy, since leaf 1 still carries the first CPU's APIC ID.
    setApicId(c);
    cpus.push_back(c);
    return cpus.back();
}

} // namespace sim
