/*
 * Turns Taly P-state tables into aligned comma-separated text. printAll writes the source line
 * once, then passes each table that has P-states to printTable, which writes the headings and
 * calls the virtual printRow per P-state. A subclass can thus replace the index text or the
 * masking and still reuse printColumns.
 */
#include "pstates/PStatePrinterTaly.h"

#include "pstates/CorePState.h"

namespace {

// Each width is the length of its title in HEADER, such as 9 for "PState ID" and 12 for "Core
// Voltage", so the columns line up.
constexpr int INDEX_WIDTH = 9;
constexpr int FREQUENCY_WIDTH = 9;
constexpr int VOLTAGE_WIDTH = 12;
constexpr int NB_FREQUENCY_WIDTH = 7;
constexpr int NB_VOLTAGE_WIDTH = 10;

const char* const HEADER = "PState ID,Core Freq,Core Voltage,Nb Freq,Nb Voltage,   Power,Trans Lat,"
                           "Bus Mas Lat,   Control,    Status";

} // namespace

PStatePrinterTaly::PStatePrinterTaly(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

void PStatePrinterTaly::printRow(const CorePState& pstate, std::ostream& out) const
{
    printColumns(pstate, signedField(pstate.hardwareIndex(), INDEX_WIDTH), false, out);
}

std::string PStatePrinterTaly::indexText(const std::string& text)
{
    return textField(text, INDEX_WIDTH);
}

void PStatePrinterTaly::printColumns(const CorePState& pstate, const std::string& index,
                                     bool withMasks, std::ostream& out) const
{
    // entryColumns starts with its own comma, so none follows the NB voltage.
    out << index << ','
        << unsignedField(pstate.frequency(), FREQUENCY_WIDTH) << ','
        << voltageField(pstate.voltage(), VOLTAGE_WIDTH) << ','
        << signedField(static_cast<int32_t>(pstate.nbFrequency()), NB_FREQUENCY_WIDTH) << ','
        << voltageField(pstate.nbVoltage(), NB_VOLTAGE_WIDTH)
        << entryColumns(pstate, withMasks) << '\n';
}

void PStatePrinterTaly::printTable(const CorePStateTable& table, std::ostream& out) const
{
    if (table.pstates.empty())
        return;
    // Without an accessor only the processor line is left out.
    if (m_accessor)
        printProcessorLine(*m_accessor, table.pstates.front()->cpu(), out);
    out << HEADER << '\n';
    for (const CorePState* pstate : table.pstates)
        printRow(*pstate, out);
}

// Tables without P-states (a generated Brix table can be one) are skipped.
void PStatePrinterTaly::printAll(const CorePStateTable::CorePStateTableList& tables,
                                std::ostream& out) const
{
    printSourceLine(tables, out);
    for (const CorePStateTable* table : tables) {
        // printTable writes nothing for an empty table, but the blank line after it would still
        // appear.
        if (!table || table->pstates.empty())
            continue;
        printTable(*table, out);
        out << '\n';
    }
}
