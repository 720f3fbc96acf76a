/*
 * Turns P-state data into aligned text: a line naming the table source, a line identifying a
 * processor, and the comma-separated columns of a PSS or XPSS entry. Small padding helpers do the
 * aligning for the public field formatters. The entry columns are assembled by one local function
 * that receives the hexadecimal and decimal formatters as parameters, so both entry kinds share
 * one layout.
 */
#include "pstates/PStatePrinter.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr int POWER_WIDTH = 8;
constexpr int TRANSITION_LATENCY_WIDTH = 9;
constexpr int BUS_MASTER_LATENCY_WIDTH = 11;
constexpr int CONTROL_WIDTH = 10;
constexpr int STATUS_WIDTH = 10;
constexpr int HEX_PREFIX_LENGTH = 2;
constexpr int MAX_HEX_DIGITS = 16;

// Aligns to the right. The size is cast to int so that text longer than the width gives a negative
// difference and is returned whole, never cut.
std::string pad(const std::string& text, int width)
{
    const int missing = width - static_cast<int>(text.size());
    return missing > 0 ? std::string(missing, ' ') + text : text;
}

// Spaces go between a leading minus sign and the digits.
std::string padNumber(const std::string& text, int width)
{
    // For example, "-5" at width 4 becomes a minus sign, two spaces and the 5.
    if (!text.empty() && text[0] == '-')
        return "-" + pad(text.substr(1), width - 1);
    return pad(text, width);
}

std::string entryColumns(uint32_t power, uint32_t transitionLatency, uint32_t busMasterLatency,
                         uint64_t control, uint64_t status,
                         std::string (*hex)(uint64_t, int), std::string (*number)(uint64_t, int))
{
    // Starts with a comma because the columns continue a row. When every value fits, the text is
    // 53 characters long: 48 of fields and 5 commas.
    return "," + number(power, POWER_WIDTH) + "," + number(transitionLatency, TRANSITION_LATENCY_WIDTH)
           + "," + number(busMasterLatency, BUS_MASTER_LATENCY_WIDTH) + ","
           + hex(control, CONTROL_WIDTH) + "," + hex(status, STATUS_WIDTH);
}

uint64_t masked(const XPSSEntry::Buffer& value, const XPSSEntry::Buffer& mask, bool withMasks)
{
    // With masks on, a value of 0x1234 and a mask of 0x00FF give 0x34; with masks off, the mask is
    // not looked at.
    const uint64_t raw = XPSSEntry::littleEndianValue(value);
    return withMasks ? raw & XPSSEntry::littleEndianValue(mask) : raw;
}

} // namespace

PStatePrinter::~PStatePrinter() = default;

void PStatePrinter::printSourceLine(const CorePStateTable::CorePStateTableList& tables,
                                    std::ostream& out)
{
    out << "PState source: ";
    // Only the first table is asked. With an empty list or a null first entry the line still
    // appears, without a name.
    if (!tables.empty() && tables.front())
        out << sourceName(tables.front()->source);
    out << "\n\n";
}

std::string PStatePrinter::sourceName(CorePStateTable::Source source)
{
    switch (source) {
    case CorePStateTable::Pss:
        return "PSS";
    case CorePStateTable::Xpss:
        return "XPSS";
    case CorePStateTable::Msr:
        return "MSRs";
    case CorePStateTable::Fused:
        return "Fused Data";
    case CorePStateTable::Generated:
        return "Auto-Generated";
    case CorePStateTable::Custom:
        return "Custom";
    default:
        return std::string();
    }
}

void PStatePrinter::printProcessorLine(const SystemAccessor& accessor, const CPU* cpu,
                                       std::ostream& out)
{
    CPUID* cpuid = cpu ? accessor.cpuid(cpu) : nullptr;
    CPUIDRegisters registers;
    registers.eax = registers.ebx = registers.ecx = registers.edx = 0;
    unsigned int family = 0;
    int revision = -1;
    if (cpuid) {
        // Cleared on failure so that the line shows zero and not whatever the call left in the
        // register.
        if (!cpuid->cpuid(CPUFeatures::CPUID_Fn0000_0001, registers, false))
            registers.eax = 0;
        CPUFeatures features(cpuid);
        family = features.familyNumber();
        revision = features.revision();
    }
    char line[128];
    // The revision is a letter counted from A, so 2 prints as C.
    std::snprintf(line, sizeof line, "Processor %d,Family 0x%x, Revision %c, CPUID: 0x%08x",
                  cpu ? cpu->apicId : 0, family, static_cast<char>('A' + revision), registers.eax);
    out << line << "\n";
}

std::string PStatePrinter::signedField(int64_t value, int width)
{
    return padNumber(std::to_string(value), width);
}

std::string PStatePrinter::unsignedField(uint64_t value, int width)
{
    return pad(std::to_string(value), width);
}

std::string PStatePrinter::textField(const std::string& text, int width)
{
    return pad(text, width);
}

std::string PStatePrinter::voltageField(double volts, int width)
{
    char text[64];
    // %g keeps six significant digits and drops trailing zeros, so 1.350 prints as 1.35.
    std::snprintf(text, sizeof text, "%g", volts);
    return padNumber(text, width);
}

std::string PStatePrinter::hexField(uint64_t value, int width)
{
    // Zero is written as zeros across the full width with no 0x prefix: ten zeros at width 10.
    if (value == 0)
        return std::string(width > 0 ? width : 1, '0');
    char text[32];
    // The prefix takes two places, so 0x1f at width 10 prints as 0x0000001f. A value needing more
    // digits is still printed in full and exceeds the width.
    int digits = width - HEX_PREFIX_LENGTH;
    if (digits < 1)
        digits = 1;
    // Sixteen digits hold any 64-bit value, and with prefix and terminator they fit the buffer.
    if (digits > MAX_HEX_DIGITS)
        digits = MAX_HEX_DIGITS;
    std::snprintf(text, sizeof text, "0x%0*" PRIx64, digits, value);
    return text;
}

std::string PStatePrinter::entryColumns(const CorePState& pstate, bool withMasks)
{
    // A PSS entry wins over an XPSS entry, and masks apply only to the latter. The :: is needed
    // because this method's name hides the local function.
    if (const PSSEntry* pss = pstate.pssEntry())
        return ::entryColumns(pss->Power, pss->TransitionLatency, pss->BusMasterLatency,
                              pss->Control, pss->Status, &hexField, &unsignedField);
    if (const XPSSEntry* xpss = pstate.xpssEntry())
        return ::entryColumns(xpss->Power, xpss->TransitionLatency, xpss->BusMasterLatency,
                              masked(xpss->Control, xpss->ControlMask, withMasks),
                              masked(xpss->Status, xpss->StatusMask, withMasks),
                              &hexField, &unsignedField);
    // Without either entry the columns are filled with zeros, so the row keeps the same number of
    // fields.
    return ::entryColumns(0, 0, 0, 0, 0, &hexField, &unsignedField);
}
