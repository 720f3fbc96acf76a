#ifndef PLATFORM_SIM_PROFILE_H
#define PLATFORM_SIM_PROFILE_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// The four registers of one CPUID leaf.
struct CpuidLeaf
{
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// One logical processor. Its CPUID leaves and MSR file are complete after loading (the
// profile's machine-wide template is merged in); leaf 1 EBX[31:24] holds the APIC ID.
struct CpuProfile
{
    int osIndex = 0;   // operating-system processor number (affinity bit)
    int apicId = 0;    // initial APIC ID
    std::map<uint32_t, CpuidLeaf> cpuid;
    std::map<uint32_t, uint64_t> msrs; // an MSR missing here does not exist: access fails
};

// One PCI function. Offsets are dword-aligned keys. For a northbridge function ("strict") a
// register that is not listed does not exist and fails to read; for other devices it reads 0.
struct PciFunctionProfile
{
    int bus = 0;
    int device = 0;
    int function = 0;
    bool strict = false;
    std::map<uint16_t, uint32_t> dwords;
};

// One northbridge: PCI bus 0, device 18h + id, functions 0-6, offsets 000h-FFFh.
struct NodeProfile
{
    int id = 0;
    std::map<int, std::map<uint16_t, uint32_t>> functions; // function -> offset -> dword
};

// How extended configuration registers (offset 100h and above) can be reached.
enum class ExtendedRoute
{
    None, // unreachable; NB_CFG bit 46 does not stick, C001_0058 stays disabled
    Cf8,  // CF8h bits [27:24] honoured while NB_CFG (C001_001F) bit 46 is set
    Mmio, // memory-mapped range placed by C001_0058 (Enable, BusRange, base)
    Mcfg  // memory-mapped range announced by an MCFG table (base in the profile)
};

struct MemoryBlock
{
    uint64_t address = 0;
    QByteArray bytes;
};

struct OsProfile
{
    int processorCount = -1;   // -1: the number of CPUs
    uint64_t processMask = 0;  // 0: one bit per CPU's osIndex
    uint32_t major = 6;
    uint32_t minor = 1;
    uint32_t build = 7601;
    bool uefi = false;
    bool versionQueryFails = false;  // GetVersionExA fails (tests only)
};

// A fault the machine starts with (the profile's "faults" section), as a test adds one in code
// with Machine::addFault, so that a program run from outside meets it too: the processor
// refuses a CPUID leaf, or an MSR access fails (always, on one CPU or on every one), or an
// access of a northbridge register fails (on one node or on every one).
struct FaultProfile
{
    enum Kind
    {
        Cpuid,
        Msr,
        Pci
    };
    enum Access
    {
        Any,
        Read,
        Write
    };
    Kind kind = Cpuid;
    uint32_t reg = 0;     // the leaf, the MSR or the register's offset
    Access access = Any;  // MSR and northbridge faults
    int cpu = -1;         // "os" index; -1 every CPU
    int function = 0;     // northbridge faults: the register's function
    int node = -1;        // northbridge faults: -1 every node
};

struct Profile
{
    QString name;
    QString model = "plain"; // family behaviour model, see FamilyModel.h
    bool driverPresent = true;
    int driverDevices = 1;   // present device interfaces of the tools driver's class
    std::vector<CpuProfile> cpus;
    std::vector<NodeProfile> nodes;
    std::vector<PciFunctionProfile> pciDevices; // devices other than the northbridges
    ExtendedRoute route = ExtendedRoute::None;
    uint64_t mmioBase = 0;   // base of the memory-mapped configuration range
    int busRange = 8;        // C001_0058 BusRange: 2^busRange buses
    OsProfile os;
    std::vector<MemoryBlock> memory;
    QJsonObject acpi;        // the "acpi" section, read by the ACPI table builder
    QJsonObject behaviour;   // the "behaviour" section, read by the family model
    std::vector<FaultProfile> faults; // the "faults" section, in place when the machine is built
    QString directory;       // directory of the profile file (relative file names), may be empty
    QJsonObject json;        // the whole (merged) document

    // Loading. On failure the result is an empty profile and *error (when given) says why.
    static Profile fromJson(const QJsonObject& document, QString* error = nullptr,
                            const QString& directory = QString());
    static Profile fromFile(const QString& path, QString* error = nullptr);
    static Profile preset(const QString& name, QString* error = nullptr);
    // A preset name, or the path of a JSON file (contains '/' or ends in ".json").
    static Profile load(const QString& nameOrPath, QString* error = nullptr);
    static QStringList presetNames();
    static QString presetDirectory();

    bool valid = false;      // set by a successful load
    bool isValid() const { return valid; }

    // Helpers for tests that build or change machines in code.
    CpuProfile* cpu(int osIndex);
    NodeProfile* node(int id);
    void setMsr(uint32_t msr, uint64_t value);           // on every CPU
    void setMsr(int osIndex, uint32_t msr, uint64_t value);
    void removeMsr(uint32_t msr);                         // from every CPU
    void setCpuid(uint32_t leaf, const CpuidLeaf& value); // on every CPU (APIC ID kept in leaf 1)
    void setNodePci(int node, int function, uint16_t offset, uint32_t value);
    void setNodePciAll(int function, uint16_t offset, uint32_t value);
    void removeNodePci(int function, uint16_t offset);    // from every node
    // A CPU (appended) with the template of CPU 0, a new osIndex and APIC ID.
    CpuProfile& addCpu(int osIndex, int apicId);
};

} // namespace sim

#endif
