/*
 * Checks the simulated machine from both ends: the profile that describes it and the machine built
 * from that profile. Profiles come from named presets, from JSON text, from files on disk, or from
 * a preset changed in code. Each source must yield a valid profile or an error text the user can
 * act on. Several tests then pass the profile on to a machine and read registers or memory back
 * through the peek calls, which shows that a described value really arrives. The small helpers at
 * the top turn raw CPUID registers into family, model and vendor, so expectations can be written
 * in those terms.
 */
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>

namespace {

const uint32_t CPUID_VENDOR = 0x00000000;
const uint32_t CPUID_SIGNATURE = 0x00000001;
const uint32_t CPUID_CORES = 0x80000008;
const uint32_t MSR_C001_001F = 0xC001001F;
const uint32_t MSR_C001_0063 = 0xC0010063;
const uint32_t MSR_C001_0064 = 0xC0010064;
const uint32_t MSR_C001_0065 = 0xC0010065;
const uint32_t MSR_C001_0071 = 0xC0010071;

// Parses the JSON text of a test. A syntax error is recorded with EXPECT because the fatal ASSERT
// macros work only in functions returning void; the caller then goes on with an empty object. Text
// passed here must therefore be well-formed JSON, even where the profile it describes is meant to
// be refused.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Adds the base family in bits 8 to 11 to the extended family in bits 20 to 27. For 0x00100FA0
// that is 0xF + 0x01 = 0x10. The sum is the family only where the base is 0xF, since the extended
// field does not count otherwise.
int family(uint32_t eax)
{
    return int(((eax >> 8) & 0xF) + ((eax >> 20) & 0xFF));
}

// Puts the extended model, bits 16 to 19, above the base model, bits 4 to 7. For 0x00100FA0 that
// is 0 * 16 + 0xA = 0x0A, and an extended model of 1 would make it 0x1A.
int model(uint32_t eax)
{
    return int(((eax >> 16) & 0xF) * 16 + ((eax >> 4) & 0xF));
}

// CPUID leaf 0 spreads the twelve vendor characters over EBX, EDX and ECX, in that order and not
// in register order. The thirteenth byte stays zero and ends the string. Copying the registers as
// they lie in memory gives the right letters on a little-endian host.
std::string vendor(const sim::CpuidLeaf& leaf)
{
    char text[13] = {};
    std::memcpy(text, &leaf.ebx, 4);
    std::memcpy(text + 4, &leaf.edx, 4);
    std::memcpy(text + 8, &leaf.ecx, 4);
    return text;
}

TEST(Profile, VeskPresetIsTheDescribedMachine)
{
    QString error;
    sim::Profile p = sim::Profile::preset("vesk", &error);
    ASSERT_TRUE(p.isValid()) << error.toStdString();
    ASSERT_EQ(p.cpus.size(), 4u);
    // Fatal on failure, because nodes[0] is indexed further down without another check.
    ASSERT_EQ(p.nodes.size(), 1u);
    EXPECT_EQ(p.route, sim::ExtendedRoute::Cf8);
    for (const sim::CpuProfile& cpu : p.cpus) {
        SCOPED_TRACE(cpu.osIndex);
        EXPECT_EQ(cpu.apicId, cpu.osIndex);
        uint32_t eax = cpu.cpuid.at(CPUID_SIGNATURE).eax;
        EXPECT_EQ(family(eax), 0x10);
        EXPECT_EQ(model(eax), 0x0A);
        // The top byte of EBX in leaf 1 is the initial APIC ID. It differs from CPU to CPU, so a
        // leaf copied unchanged to all four would fail here.
        EXPECT_EQ(cpu.cpuid.at(CPUID_SIGNATURE).ebx >> 24, uint32_t(cpu.apicId));
        EXPECT_EQ(vendor(cpu.cpuid.at(CPUID_VENDOR)), "AuthenticXVR");
        // The low byte of ECX holds the number of cores minus one, so four CPUs read as 3.
        EXPECT_EQ(cpu.cpuid.at(CPUID_CORES).ecx & 0xFF, 3u);
        EXPECT_EQ(cpu.msrs.at(MSR_C001_0064), 0x8000004B3E001812ull);
        EXPECT_EQ(cpu.msrs.at(MSR_C001_0065), 0x8000004B3E00200Cull);
        EXPECT_TRUE(cpu.msrs.count(MSR_C001_001F));
    }
    const auto& f = p.nodes[0].functions;
    // Register 0 of a PCI function holds the vendor ID in its low half and the device ID in its
    // high half; the mask leaves the device ID out of the comparison.
    EXPECT_EQ(f.at(0).at(0x000) & 0xFFFF, 0x1022u);
    EXPECT_EQ(f.at(3).at(0x0DC), 0x00000400u);
    EXPECT_EQ(f.at(4).at(0x15C), 0x00000004u);
}

// A fresh machine must agree with itself: the status register has to show the P-state the control
// register selects. Only the low 16 bits are compared, which for this preset are 0x200C on both
// sides, since the upper bits of the two registers need not match.
TEST(Profile, VeskStartsInP0WithConsistentStatus)
{
    sim::ScopedMachine m(QString("vesk"));
    for (int cpu = 0; cpu < 4; ++cpu) {
        SCOPED_TRACE(cpu);
        EXPECT_EQ(m->peekMsr(cpu, MSR_C001_0063), 0u); // software P0
        uint64_t p0 = m->peekMsr(cpu, MSR_C001_0065);
        EXPECT_EQ(m->peekMsr(cpu, MSR_C001_0071) & 0xFFFF, p0 & 0xFFFF); // FID, DID, VID of P0
    }
}

TEST(Profile, ForeignAndNodriverDifferFromVeskOnlyWhereTheySay)
{
    sim::Profile foreign = sim::Profile::preset("foreign");
    ASSERT_TRUE(foreign.isValid());
    EXPECT_NE(vendor(foreign.cpus[0].cpuid.at(CPUID_VENDOR)), "AuthenticXVR");
    EXPECT_EQ(foreign.cpus.size(), 4u);
    sim::Profile nodriver = sim::Profile::preset("nodriver");
    ASSERT_TRUE(nodriver.isValid());
    EXPECT_EQ(nodriver.driverDevices, 0);
    EXPECT_EQ(vendor(nodriver.cpus[0].cpuid.at(CPUID_VENDOR)), "AuthenticXVR");
}

TEST(Profile, EveryPresetBuildsAMachine)
{
    // The three names are looked for first, so an empty list cannot pass by leaving the loop with
    // nothing to do. A preset added later is covered without a change here.
    QStringList names = sim::Profile::presetNames();
    EXPECT_TRUE(names.contains("vesk"));
    EXPECT_TRUE(names.contains("nodriver"));
    EXPECT_TRUE(names.contains("foreign"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        sim::Profile p = sim::Profile::preset(name, &error);
        ASSERT_TRUE(p.isValid()) << error.toStdString();
        // A valid profile is not yet a buildable one: create makes checks of its own, such as
        // refusing a shared APIC ID.
        EXPECT_TRUE(sim::Machine::create(p, &error) != nullptr) << error.toStdString();
    }
}

TEST(Profile, BadProfilesGetAClearError)
{
    // Each case pairs a profile with a fragment its error must contain. The fragment names the
    // cause, so a profile refused for some other reason still fails the test, while the wording
    // around it may change.
    struct Case
    {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"cpuCount": 2, "msrs": {"C0010064": "xyz"}})", "hexadecimal"},
        {R"({"cpuCount": 2, "msrs": {"C0010064": -1}})", "non-negative"},
        {R"({"cpuCount": 65})", "0 to 64"},
        {R"({"cpus": [{"os": 0, "apic": 0}, {"os": 0, "apic": 1}]})", "twice"},
        {R"({"cpuCount": 2, "apicIds": [0]})", "one APIC ID per CPU"},
        {R"({"cpuCount": 1, "nodePci": {"F9x000": "0"}})", "not a northbridge register"},
        {R"({"cpuCount": 1, "nodePci": {"F7x090": "0"}})", "functions are 0 to 6"},
        {R"({"cpuCount": 1, "nodePci": {"F3x0DE": "0"}})", "dword aligned"},
        {R"({"cpuCount": 1, "extendedConfig": {"route": "magic"}})", "unknown route"},
        {R"({"cpuCount": 1, "extendedConfig": {"route": "mmio"}})", "nonzero base"},
        {R"({"cpuCount": 1, "cpuid": {"00000001": ["0", "0"]}})", "four registers"},
        {R"({"base": "no-such-preset"})", "unknown machine preset"},
        {R"({"base": "../vesk"})", "not a machine preset name"},
        {R"({"cpuCount": 1, "memory": [{"address": "0", "file": "missing.bin"}]})", "cannot read"},
        {R"({"cpuCount": 1, "os": {"version": "six"}})", "major.minor.build"},
        {R"({"cpuCount": 1, "faults": {"cpuid": "1"}})", "\"faults\" must be a list"},
        {R"({"cpuCount": 1, "faults": [{"cpu": 0}]})", "faults: \"cpuid\", \"msr\" or \"pci\" expected"},
        {R"({"cpuCount": 1, "faults": [{"pci": "F7x15C"}]})", "northbridge functions are 0 to 6"},
        {R"({"cpuCount": 1, "faults": [{"cpuid": "xyz"}]})", "hexadecimal"},
        {R"({"cpuCount": 1, "faults": [{"msr": "C0010063", "access": "both"}]})", "\"read\", \"write\" or \"any\""},
        {R"({"cpuCount": 1, "faults": [{"cpuid": "1", "cpu": 64}]})", "integer from 0 to 63"},
        // A fault that would never fire as written is refused, not taken for another.
        {R"({"cpuCount": 1, "faults": [{"cpuid": "1", "mode": "once"}]})", "faults: unknown key \"mode\""},
        {R"({"cpuCount": 2, "faults": [{"cpuid": "1", "cpu": 2}]})", "faults: the machine has no CPU 2"},
        {R"({"cpuCount": 1, "faults": [{"cpuid": "1", "msr": "C0010063"}]})",
         "faults: one of \"cpuid\", \"msr\" and \"pci\" in every fault, not two"},
        {R"({"cpuCount": 1, "faults": [{"cpuid": "1", "access": "read"}]})",
         "faults: \"access\" belongs to an \"msr\" or \"pci\" fault"},
        {R"({"cpuCount": 1, "faults": [{"msr": "C0010063", "node": 0}]})", "faults: \"node\" belongs to a \"pci\" fault"},
        {R"({"cpuCount": 1, "faults": [{"pci": "F4x15C", "cpu": 0}]})",
         "faults: \"cpu\" belongs to a \"cpuid\" or \"msr\" fault"},
        {R"({"cpuCount": 1, "faults": [3]})", "faults: every fault must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop so that the message of one case cannot satisfy the next.
        QString error;
        sim::Profile p = sim::Profile::fromJson(json(c.json), &error);
        EXPECT_FALSE(p.isValid());
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
    }
}

TEST(Profile, UnreadableFilesGetAClearError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("broken.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ \"cpuCount\": 4, ");
    // QFile buffers its writes, so without the close the loader might find an empty file instead
    // of JSON cut off in the middle.
    file.close();
    QString error;
    EXPECT_FALSE(sim::Profile::load(path, &error).isValid());
    EXPECT_TRUE(error.contains("broken.json")) << error.toStdString();
    EXPECT_FALSE(sim::Profile::load(dir.filePath("absent.json"), &error).isValid());
    EXPECT_TRUE(error.contains("cannot read")) << error.toStdString();
}

TEST(Profile, DerivedProfileMergesAndRemoves)
{
    QString error;
    // Starts from the base and lays the other keys over it: a value replaces the one of the base,
    // null removes the register, and cpuOverrides touches only the CPU it names.
    sim::Profile p = sim::Profile::fromJson(json(R"({
        "base": "vesk", "name": "derived",
        "msrs": {"C0010065": "800000323E003405", "C0010068": null},
        "cpuOverrides": {"2": {"msrs": {"C0010064": "0"}}},
        "nodePci": {"F4x15C": "80000004"}
    })"), &error);
    ASSERT_TRUE(p.isValid()) << error.toStdString();
    EXPECT_EQ(p.name, "derived");
    EXPECT_EQ(p.cpus.size(), 4u);
    EXPECT_EQ(p.cpu(0)->msrs.at(MSR_C001_0065), 0x800000323E003405ull);
    EXPECT_EQ(p.cpu(0)->msrs.count(0xC0010068), 0u);
    // The override reaches CPU 2 alone; CPU 1 on the next line still has the value of the base.
    EXPECT_EQ(p.cpu(2)->msrs.at(MSR_C001_0064), 0u);
    EXPECT_EQ(p.cpu(1)->msrs.at(MSR_C001_0064), 0x8000004B3E001812ull);
    EXPECT_EQ(p.nodes[0].functions.at(4).at(0x15C), 0x80000004u);
    EXPECT_EQ(p.nodes[0].functions.at(3).at(0x0DC), 0x00000400u); // kept from the base
}

TEST(Profile, FileProfileReadsMemoryBlocksBesideIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blob(dir.filePath("blob.bin"));
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    blob.write("HELLO");
    blob.close();
    QFile file(dir.filePath("machine.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Addresses are hexadecimal with or without the 0x prefix, so "1000" means 0x1000. A block
    // takes its bytes from a file, whose relative name is looked up beside the profile, or from
    // hex digits in the profile itself: "41 42" gives "AB".
    file.write(R"({"cpuCount": 2, "memory": [{"address": "1000", "file": "blob.bin"},
                                            {"address": "0x2000", "hex": "41 42"}]})");
    file.close();
    QString error;
    sim::Profile p = sim::Profile::load(dir.filePath("machine.json"), &error);
    ASSERT_TRUE(p.isValid()) << error.toStdString();
    // The JSON has no "name", so the profile is called after its file, without the extension.
    EXPECT_EQ(p.name, "machine");
    auto m = sim::Machine::create(p, &error);
    ASSERT_TRUE(m) << error.toStdString();
    EXPECT_EQ(m->peekMemory(0x1000, 5), QByteArray("HELLO"));
    EXPECT_EQ(m->peekMemory(0x2000, 2), QByteArray("AB"));
}

// A machine can start with faults, so that a program run from outside meets them as a test
// meets those it adds in code.
TEST(Profile, FaultsOfTheProfileHitTheirRegisterOnTheirCpu)
{
    QString error;
    sim::Profile p = sim::Profile::fromJson(json(R"({
        "base": "vesk",
        "faults": [{"cpuid": "00000001", "cpu": 1},
                   {"msr": "C0010063", "access": "write"},
                   {"msr": "C0010064", "access": "read", "cpu": 2},
                   {"pci": "F4x15C", "access": "read", "node": 0}]
    })"), &error);
    ASSERT_TRUE(p.isValid()) << error.toStdString();
    auto m = sim::Machine::create(p, &error);
    ASSERT_TRUE(m) << error.toStdString();
    sim::CpuidLeaf leaf;
    // The leaf fails only on the CPU the fault names: CPU 0 still reads it, and CPU 1 still reads
    // other leaves.
    EXPECT_FALSE(m->cpuid(1, CPUID_SIGNATURE, 0, leaf));
    EXPECT_TRUE(m->cpuid(0, CPUID_SIGNATURE, 0, leaf));
    EXPECT_TRUE(m->cpuid(1, CPUID_VENDOR, 0, leaf));
    uint64_t value = 0;
    // This fault names no CPU, so it holds on CPU 3 as well, but for writes only.
    EXPECT_TRUE(m->readMsr(3, MSR_C001_0063, value));
    EXPECT_FALSE(m->writeMsr(3, MSR_C001_0063, value));
    EXPECT_FALSE(m->readMsr(2, MSR_C001_0064, value));
    EXPECT_TRUE(m->readMsr(1, MSR_C001_0064, value));
    EXPECT_TRUE(m->writeMsr(2, MSR_C001_0064, value));
    uint32_t boost = 0;
    // Device 0x18 is node 0. The fault is bound to one register and one direction: writing F4x15C
    // and reading F3xDC both go through.
    EXPECT_FALSE(m->readPci(0, 0x18, 4, 0x15C, 4, boost, 0));
    EXPECT_TRUE(m->writePci(0, 0x18, 4, 0x15C, 4, boost, 0));
    EXPECT_TRUE(m->readPci(0, 0x18, 3, 0xDC, 4, boost, 0));
}

TEST(Profile, CodeBuiltMachinesUseTheSameModel)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // The new CPU has OS index 4 and APIC ID 8, so a mix-up of the two numbers would show.
    // Registers are set after it is added, which lets the test see that setMsr reaches it too.
    p.addCpu(4, 8);
    p.setMsr(MSR_C001_0064, 0x8000004B3E00200Cull);
    p.setNodePciAll(3, 0xDC, 0x00000500);
    sim::ScopedMachine m(p);
    EXPECT_EQ(m->cpuCount(), 5);
    // One bit for each OS index: CPUs 0 to 4 give binary 11111, which is 0x1F. The APIC ID 8 plays
    // no part.
    EXPECT_EQ(m->processMask(), 0x1Full);
    EXPECT_EQ(m->peekMsr(4, MSR_C001_0064), 0x8000004B3E00200Cull);
    EXPECT_EQ(m->cpu(4)->cpuid.at(CPUID_SIGNATURE).ebx >> 24, 8u);
    EXPECT_EQ(m->peekNode(0, 3, 0xDC), 0x00000500u);
}

TEST(Profile, TwoCpusWithOneApicIdAreRefused)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // APIC ID 1 already belongs to CPU 1 of the preset. Adding the CPU goes through here; the
    // clash is reported when a machine is created.
    p.addCpu(4, 1);
    QString error;
    EXPECT_EQ(sim::Machine::create(p, &error), nullptr);
    EXPECT_TRUE(error.contains("APIC ID 1")) << error.toStdString();
    // A constructor cannot return null, so the refusal arrives as an exception. The braces matter:
    // with parentheses the statement would declare a new variable p instead of building a machine
    // from this one.
    EXPECT_THROW(sim::ScopedMachine{p}, std::runtime_error);
}

} // namespace
