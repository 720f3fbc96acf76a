/*
 * Prints P-state tables with the software and the hardware index side by side. The constructor
 * works out the variant once, and hasNbColumns derives from it whether the NB columns appear, for
 * the header and the rows alike. printAll writes the source line, then runs printTable for each
 * table with P-states, which in turn calls printRow.
 */
#include "pstates/PStatePrinterVesk.h"

#include "app/SystemFamily.h"
#include "pstates/CorePState.h"

namespace {

constexpr int INDEX_WIDTH = 9;
constexpr int FREQUENCY_WIDTH = 9;
constexpr int VOLTAGE_WIDTH = 12;
constexpr int NB_FREQUENCY_WIDTH = 7;
constexpr int NB_VOLTAGE_WIDTH = 10;

const char* const HEADER_START = "PState SW ID,PState HW ID,Core Freq,Core Voltage,";
const char* const HEADER_NB = "Nb Freq,Nb Voltage,";
const char* const HEADER_END = "   Power,Trans Lat,Bus Mas Lat,   Control,    Status";

} // namespace

// A null accessor selects VariantVesk, so the NB columns are then printed.
PStatePrinterVesk::PStatePrinterVesk(SystemAccessor* accessor)
    : m_accessor(accessor),
      m_variant(accessor ? variantOf(systemFamily(*accessor)) : VariantVesk)
{
}

int PStatePrinterVesk::variantOf(CPUFeatures::Family family)
{
    // Both Pirk families share one variant, and a family not listed here is treated as Vesk.
    switch (family) {
    case CPUFeatures::Pirk:
    case CPUFeatures::Pirk2:
        return VariantPirk;
    case CPUFeatures::Sorn:
        return VariantSorn;
    case CPUFeatures::Cadi:
        return VariantCadi;
    case CPUFeatures::Mure:
        return VariantMure;
    default:
        return VariantVesk;
    }
}

void PStatePrinterVesk::printRow(const CorePState& pstate, std::ostream& out) const
{
    out << signedField(pstate.softwareIndex(), INDEX_WIDTH) << ','
        << signedField(pstate.hardwareIndex(), INDEX_WIDTH) << ','
        << unsignedField(pstate.frequency(), FREQUENCY_WIDTH) << ','
        << voltageField(pstate.voltage(), VOLTAGE_WIDTH);
    // This has to be the same test as for the header: a line has 11 fields with the NB columns and
    // 9 without, and a mismatch would put values under the wrong titles.
    if (hasNbColumns()) {
        out << ',' << signedField(static_cast<int32_t>(pstate.nbFrequency()), NB_FREQUENCY_WIDTH)
            << ',' << voltageField(pstate.nbVoltage(), NB_VOLTAGE_WIDTH);
    }
    out << entryColumns(pstate, false) << '\n';
}

void PStatePrinterVesk::printTable(const CorePStateTable& table, std::ostream& out) const
{
    if (table.pstates.empty())
        return;
    // The processor line takes its CPU from the first P-state, which exists after the check above.
    const CorePState* first = table.pstates.front();
    if (m_accessor)
        printProcessorLine(*m_accessor, first->cpu(), out);
    out << HEADER_START << (hasNbColumns() ? HEADER_NB : "") << HEADER_END << '\n';
    for (const CorePState* pstate : table.pstates)
        printRow(*pstate, out);
}

void PStatePrinterVesk::printAll(const CorePStateTable::CorePStateTableList& tables,
                                 std::ostream& out) const
{
    printSourceLine(tables, out);
    for (const CorePStateTable* table : tables) {
        if (!table || table->pstates.empty())
            continue;
        printTable(*table, out);
        out << '\n';
    }
}
