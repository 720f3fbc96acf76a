/*
 * Answers identity questions about a processor by running CPUID and decoding the returned
 * registers. Requests go through read, which turns a refused leaf into zeros; the plain getters
 * then decode those zeros, while the read... methods also report the refusal. Family, model and
 * revision come from the leaf-1 signature: its fields give a family number and model, which select
 * a Family value, and both together select a revision index from a table.
 */
#include "lowlevel/CPUFeatures.h"

#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"

#include <cstring>

namespace {

// Leaf-1 EAX fields.
constexpr uint32_t SIGNATURE_STEPPING_MASK = 0xFu;         // [3:0]
constexpr int SIGNATURE_MODEL_SHIFT = 4;                    // [7:4]
constexpr int SIGNATURE_FAMILY_SHIFT = 8;                   // [11:8]
constexpr int SIGNATURE_EXT_MODEL_SHIFT = 16;               // [19:16]
constexpr int SIGNATURE_EXT_FAMILY_SHIFT = 20;              // [27:20]
constexpr uint32_t NIBBLE = 0xFu;
constexpr uint32_t BYTE = 0xFFu;

// Leaf-1 EBX[7:0] and leaf 8000_0001h EBX[15:0].
constexpr uint32_t BRAND_ID_MASK = 0xFFu;
constexpr uint32_t EXT_BRAND_ID_MASK = 0xFFFFu;

// Leaf 8000_0007h EDX.
constexpr uint32_t PWR_FID_CONTROL = 1u << 1;   // FID control (Brix)
constexpr uint32_t PWR_VID_CONTROL = 1u << 2;   // VID control (Brix)
constexpr uint32_t PWR_HW_PSTATE = 1u << 7;     // hardware P-state control

constexpr char VENDOR_XVR[] = "AuthenticXVR";

// Writes the register's lowest byte first, so 0x68747541 becomes "Auth". No terminator is added;
// callers supply zero-filled space behind the text.
void putBytes(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & BYTE);
}

struct RevisionEntry {
    CPUFeatures::Family family;
    int key;  // the model, or the extended model alone for Brix
    int revision;
};

// Searched from the top for an exact match of family and key. A model without a row has no
// revision index, so supporting a new one needs a row here as well as a range in familyOf.
const RevisionEntry REVISIONS[] = {
    {CPUFeatures::Brix, 0x0, 0}, {CPUFeatures::Brix, 0x1, 3},
    {CPUFeatures::Brix, 0x2, 4}, {CPUFeatures::Brix, 0x3, 4},
    {CPUFeatures::Brix, 0x4, 5}, {CPUFeatures::Brix, 0x5, 5}, {CPUFeatures::Brix, 0xC, 5},
    {CPUFeatures::Brix, 0x6, 6}, {CPUFeatures::Brix, 0x7, 6}, {CPUFeatures::Brix, 0x8, 6},
    {CPUFeatures::Vesk, 0x00, 0}, {CPUFeatures::Vesk, 0x01, 0},
    {CPUFeatures::Vesk, 0x02, 1}, {CPUFeatures::Vesk, 0x03, 1},
    {CPUFeatures::Vesk, 0x04, 2}, {CPUFeatures::Vesk, 0x05, 2}, {CPUFeatures::Vesk, 0x06, 2},
    {CPUFeatures::Vesk, 0x08, 3}, {CPUFeatures::Vesk, 0x09, 3},
    {CPUFeatures::Vesk, 0x0A, 4},
    {CPUFeatures::Taly, 0x00, 0}, {CPUFeatures::Taly, 0x02, 0},
    {CPUFeatures::Taly, 0x01, 1}, {CPUFeatures::Taly, 0x03, 1}, {CPUFeatures::Taly, 0x04, 1},
    {CPUFeatures::Sorn, 0x00, 0}, {CPUFeatures::Sorn, 0x01, 1}, {CPUFeatures::Sorn, 0x02, 1},
    {CPUFeatures::Pirk, 0x00, 0}, {CPUFeatures::Pirk, 0x01, 1}, {CPUFeatures::Pirk, 0x02, 2},
    {CPUFeatures::Cadi, 0x00, 0}, {CPUFeatures::Cadi, 0x01, 1},
    {CPUFeatures::Mure, 0x10, 0}, {CPUFeatures::Mure, 0x12, 0}, {CPUFeatures::Mure, 0x11, 1},
    {CPUFeatures::Pirk2, 0x10, 0},
};

} // namespace

CPUFeatures::CPUFeatures(CPUID* cpuid)
    : m_cpuid(cpuid), m_cpu(nullptr), m_pci(nullptr)
{
}

CPUFeatures::CPUFeatures(CPUID* cpuid, const CPU* cpu, PCI* pci)
    : m_cpuid(cpuid), m_cpu(cpu), m_pci(pci)
{
}

// Drops the success flag: a caller sees a refused leaf as four zero registers and can't tell it
// from a real answer of zeros.
CPUIDRegisters CPUFeatures::query(uint32_t leaf, bool callerPinned) const
{
    CPUIDRegisters regs;
    read(leaf, regs, callerPinned);
    return regs;
}

bool CPUFeatures::read(uint32_t leaf, CPUIDRegisters& registers, bool callerPinned) const
{
    registers.eax = registers.ebx = registers.ecx = registers.edx = 0;
    if (m_cpuid && m_cpuid->cpuid(leaf, registers, callerPinned))
        return true;
    // Cleared a second time because a failed request may already have written some of the
    // registers.
    registers.eax = registers.ebx = registers.ecx = registers.edx = 0;
    return false;
}

uint32_t CPUFeatures::signature() const
{
    return query(CPUID_Fn0000_0001).eax;
}

// The base and extended family fields are added, not joined: signature 0x00100F42 gives 0xF + 0x01
// = 0x10, which familyOf maps to Vesk.
unsigned int CPUFeatures::familyNumberOf(uint32_t signature)
{
    return ((signature >> SIGNATURE_FAMILY_SHIFT) & NIBBLE)
        + ((signature >> SIGNATURE_EXT_FAMILY_SHIFT) & BYTE);
}

// The extended model forms the high hex digit: signature 0x00610F01 has extended model 1 and model
// 0, giving 0x10. With family number 0xF + 0x06 = 0x15 that is Mure, not Cadi.
int CPUFeatures::modelOf(uint32_t signature)
{
    return static_cast<int>(extendedModelOf(signature) * 16
                            + ((signature >> SIGNATURE_MODEL_SHIFT) & NIBBLE));
}

int CPUFeatures::extendedModelOf(uint32_t signature)
{
    return static_cast<int>((signature >> SIGNATURE_EXT_MODEL_SHIFT) & NIBBLE);
}

int CPUFeatures::steppingOf(uint32_t signature)
{
    return static_cast<int>(signature & SIGNATURE_STEPPING_MASK);
}

// The model matters just for 0x14 and 0x15, where one family number covers two Family values split
// at model 0x0F; models above 0x1F are unknown there.
CPUFeatures::Family CPUFeatures::familyOf(unsigned int familyNumber, int model)
{
    switch (familyNumber) {
    case 0x06: return Family6;
    case 0x0F: return Brix;
    case 0x10: return Vesk;
    case 0x11: return Taly;
    case 0x12: return Sorn;
    case 0x14:
        if (model <= 0x0F) return Pirk;
        if (model <= 0x1F) return Pirk2;
        return UnknownFamily;
    case 0x15:
        if (model <= 0x0F) return Cadi;
        if (model <= 0x1F) return Mure;
        return UnknownFamily;
    default:
        return UnknownFamily;
    }
}

int CPUFeatures::revisionOf(Family family, int model)
{
    // Brix rows are keyed by the extended model, so the low digit is dropped: model 0x4B gives key
    // 4 and revision 5. Other families need the full model.
    const int key = family == Brix ? model / 16 : model;
    for (const RevisionEntry& entry : REVISIONS) {
        if (entry.family == family && entry.key == key)
            return entry.revision;
    }
    return -1;
}

CPUFeatures::Family CPUFeatures::family() const
{
    // Both decodes use one signature, so a single CPUID request serves them. A refused request
    // gives family number 0 and thus UnknownFamily.
    const uint32_t sig = signature();
    return familyOf(familyNumberOf(sig), modelOf(sig));
}

unsigned int CPUFeatures::familyNumber() const
{
    return familyNumberOf(signature());
}

int CPUFeatures::model() const
{
    return modelOf(signature());
}

int CPUFeatures::stepping() const
{
    return steppingOf(signature());
}

int CPUFeatures::revision() const
{
    const uint32_t sig = signature();
    const int model = modelOf(sig);
    return revisionOf(familyOf(familyNumberOf(sig), model), model);
}

bool CPUFeatures::isAuthenticXVR() const
{
    const CPUIDRegisters regs = query(CPUID_Fn0000_0000);
    // The thirteenth byte stays zero and ends the string for strcmp. The vendor text is spread
    // over EBX, EDX, ECX in that order, not in register order. A refused leaf leaves an empty
    // string, which does not match.
    char vendor[13] = {};
    putBytes(vendor, regs.ebx);
    putBytes(vendor + 4, regs.edx);
    putBytes(vendor + 8, regs.ecx);
    return std::strcmp(vendor, VENDOR_XVR) == 0;
}

// Keeps whatever part of the name came before a refused leaf, unlike readBrandString, which then
// empties it. A null buffer is ignored.
void CPUFeatures::brandString(char* buffer) const
{
    if (buffer)
        readName(buffer);
}

int CPUFeatures::brandId() const
{
    return static_cast<int>(query(CPUID_Fn0000_0001).ebx & BRAND_ID_MASK);
}

int CPUFeatures::extendedBrandId() const
{
    return static_cast<int>(query(CPUID_Fn8000_0001).ebx & EXT_BRAND_ID_MASK);
}

bool CPUFeatures::readFamilyModelStepping(unsigned int& familyNumber, int& model,
                                          int& stepping) const
{
    CPUIDRegisters regs;
    const bool ok = read(CPUID_Fn0000_0001, regs);
    familyNumber = familyNumberOf(regs.eax);
    model = modelOf(regs.eax);
    stepping = steppingOf(regs.eax);
    return ok;
}

bool CPUFeatures::readRevision(int& revision) const
{
    unsigned int familyNumber = 0;
    int model = 0;
    int stepping = 0;
    const bool ok = readFamilyModelStepping(familyNumber, model, stepping);
    // The return value tells just whether the leaf was answered: a processor that answers but has
    // no table row gives true with revision -1.
    revision = ok ? revisionOf(familyOf(familyNumber, model), model) : -1;
    return ok;
}

// A name with a refused part would be a name the processor never gave: none at all then.
bool CPUFeatures::readBrandString(char* buffer) const
{
    if (!buffer)
        return false;
    const bool ok = readName(buffer);
    if (!ok)
        buffer[0] = 0;
    return ok;
}

// The parts of a refused leaf are zeros, so the name ends where the first one begins.
bool CPUFeatures::readName(char* buffer) const
{
    // One byte more than the three leaves fill (3 * 16 = 48), so a name that uses all of them is
    // still terminated for strcpy.
    char name[BRAND_STRING_LENGTH + 1] = {};
    const uint32_t leaves[] = {CPUID_Fn8000_0002, CPUID_Fn8000_0003, CPUID_Fn8000_0004};
    char* out = name;
    bool ok = true;
    for (uint32_t leaf : leaves) {
        CPUIDRegisters regs;
        // The read stands before the flag so that it runs even after an earlier refusal; with the
        // operands swapped, the remaining leaves would be skipped.
        ok = read(leaf, regs) && ok;
        putBytes(out, regs.eax);
        putBytes(out + 4, regs.ebx);
        putBytes(out + 8, regs.ecx);
        putBytes(out + 12, regs.edx);
        out += 16;
    }
    std::strcpy(buffer, name);
    return ok;
}

bool CPUFeatures::readBrandId(int& brandId) const
{
    CPUIDRegisters regs;
    const bool ok = read(CPUID_Fn0000_0001, regs);
    brandId = static_cast<int>(regs.ebx & BRAND_ID_MASK);
    return ok;
}

bool CPUFeatures::readExtendedBrandId(int& extendedBrandId) const
{
    CPUIDRegisters regs;
    const bool ok = read(CPUID_Fn8000_0001, regs);
    extendedBrandId = static_cast<int>(regs.ebx & EXT_BRAND_ID_MASK);
    return ok;
}

bool CPUFeatures::pstateControlSupported(bool callerPinned) const
{
    const uint32_t edx = query(CPUID_Fn8000_0007, callerPinned).edx;
    // Relies on the numeric order of Family: values above Brix are judged by the hardware P-state
    // bit, while Brix, Family6 and UnknownFamily fall through to the FID/VID test.
    if (family() > Brix)
        return (edx & PWR_HW_PSTATE) != 0;
    // Both controls are required: EDX of 0x2 has FID control alone and fails against 0x6. A
    // refused leaf reads as 0 and reports no support on either path.
    const uint32_t fidVid = PWR_FID_CONTROL | PWR_VID_CONTROL;
    return (edx & fidVid) == fidVid;
}
