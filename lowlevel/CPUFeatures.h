#ifndef VANTREL_LOWLEVEL_CPUFEATURES_H
#define VANTREL_LOWLEVEL_CPUFEATURES_H

#include <cstdint>

class CPUID;
class PCI;
class CPU;
struct CPUIDRegisters;

// Identity of one processor: vendor, family value, model, stepping, revision index,
// name and hardware P-state control. Every query executes CPUID afresh through the
// accessor; nothing is cached, so an object may be built on the stack for one question.
class CPUFeatures
{
public:
    // Key of every family factory registry; compared as signed numbers, so
    // UnknownFamily lies below every other value.
    enum Family {
        UnknownFamily = -1,
        Family6 = 0,
        Brix = 1,
        Vesk = 2,
        Taly = 3,
        Sorn = 4,
        Pirk = 5,
        Cadi = 6,
        Mure = 7,
        Pirk2 = 8
    };

    // CPUID leaves, named after their function numbers.
    static constexpr uint32_t CPUID_Fn0000_0000 = 0x00000000u;  // vendor string
    static constexpr uint32_t CPUID_Fn0000_0001 = 0x00000001u;  // signature, APIC ID, brand id
    static constexpr uint32_t CPUID_Fn4000_0000 = 0x40000000u;  // hypervisor signature
    static constexpr uint32_t CPUID_Fn8000_0001 = 0x80000001u;  // extended brand id
    static constexpr uint32_t CPUID_Fn8000_0002 = 0x80000002u;  // processor name, first part
    static constexpr uint32_t CPUID_Fn8000_0003 = 0x80000003u;
    static constexpr uint32_t CPUID_Fn8000_0004 = 0x80000004u;
    static constexpr uint32_t CPUID_Fn8000_0007 = 0x80000007u;  // power management features
    static constexpr uint32_t CPUID_Fn8000_0008 = 0x80000008u;  // core count

    // The processor name is at most this many characters; callers pass a larger buffer.
    static constexpr int BRAND_STRING_LENGTH = 48;

    explicit CPUFeatures(CPUID* cpuid);
    CPUFeatures(CPUID* cpuid, const CPU* cpu, PCI* pci);

    Family family() const;
    unsigned int familyNumber() const;
    int model() const;
    int stepping() const;
    int revision() const;
    bool isAuthenticXVR() const;
    void brandString(char* buffer) const;
    int brandId() const;
    int extendedBrandId() const;
    bool pstateControlSupported(bool callerPinned) const;

    // The same questions, telling whether the processor answered every CPUID leaf they need:
    // after a refused leaf the values are 0 (revision -1, the name empty), never a number
    // that was not read.
    bool readFamilyModelStepping(unsigned int& familyNumber, int& model, int& stepping) const;
    bool readRevision(int& revision) const;
    bool readBrandString(char* buffer) const;
    bool readBrandId(int& brandId) const;
    bool readExtendedBrandId(int& extendedBrandId) const;

    // Pure decodes of the leaf-1 signature, shared with code that already holds it.
    static unsigned int familyNumberOf(uint32_t signature);
    static int modelOf(uint32_t signature);
    static int steppingOf(uint32_t signature);
    static int extendedModelOf(uint32_t signature);
    static Family familyOf(unsigned int familyNumber, int model);
    static int revisionOf(Family family, int model);

private:
    // A failed request leaves every register zero (never an unset value).
    CPUIDRegisters query(uint32_t leaf, bool callerPinned = false) const;
    bool read(uint32_t leaf, CPUIDRegisters& registers, bool callerPinned = false) const;
    uint32_t signature() const;
    // The processor name into a buffer of at least 49 bytes; whether every part was read.
    bool readName(char* buffer) const;

    CPUID* m_cpuid;
    const CPU* m_cpu;
    PCI* m_pci;
};

#endif
