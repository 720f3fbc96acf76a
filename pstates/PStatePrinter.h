#ifndef VANTREL_PSTATES_PSTATEPRINTER_H
#define VANTREL_PSTATES_PSTATEPRINTER_H

#include "pstates/CorePStateTable.h"

#include <cstdint>
#include <ostream>
#include <string>

class CorePState;
class CPU;
class SystemAccessor;

// Writes core P-state tables as comma-separated text: a "PState source: " line, then per
// table a processor line, a column header and one row per P-state. Made through
// FamilyFactory<PStatePrinter, SystemAccessor>; writes only to the stream. Every field is
// formatted on its own, so no stream setting carries from one field to the next.
class PStatePrinter
{
public:
    virtual ~PStatePrinter();

    virtual void printRow(const CorePState& pstate, std::ostream& out) const = 0;
    virtual void printTable(const CorePStateTable& table, std::ostream& out) const = 0;
    // The whole dump. An empty list writes the source line (without a word) and an empty
    // line; an empty table is skipped.
    virtual void printAll(const CorePStateTable::CorePStateTableList& tables,
                          std::ostream& out) const = 0;

protected:
    PStatePrinter() = default;

    // "PState source: " with the word of the first table's source, then an empty line.
    static void printSourceLine(const CorePStateTable::CorePStateTableList& tables, std::ostream& out);
    // The source words of the dump: "PSS", "MSRs", ...; empty for auto.
    static std::string sourceName(CorePStateTable::Source source);
    // "Processor <APIC ID>,Family 0x<family>, Revision <letter>, CPUID: 0x<eax of 1>".
    static void printProcessorLine(const SystemAccessor& accessor, const CPU* cpu, std::ostream& out);

    // A number right-aligned in width; a minus sign stays at the left edge.
    static std::string signedField(int64_t value, int width);
    static std::string unsignedField(uint64_t value, int width);
    static std::string textField(const std::string& text, int width);
    // Like %g with six significant digits, right-aligned, sign at the left edge.
    static std::string voltageField(double volts, int width);
    // 0x and lower-case digits, zero-filled to width; 0 is written as width zeros.
    static std::string hexField(uint64_t value, int width);
    // The Power, Trans Lat, Bus Mas Lat, Control and Status columns from the P-state's
    // entry copy (or zeros), each preceded by a comma. withMasks ANDs the XPSS Control
    // and Status with their masks.
    static std::string entryColumns(const CorePState& pstate, bool withMasks);
};

#endif
