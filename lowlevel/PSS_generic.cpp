/*
 * Collects the _PSS objects of the ACPI definition blocks once, at construction, and afterwards
 * answers lookups from that list. decode walks one table's bytes and hands each state to
 * decodeEntry; get and getByIndex return copies.
 */
#include "lowlevel/PSS_generic.h"

#include "lowlevel/ACPITables.h"
#include "lowlevel/AmlReader.h"
#include "lowlevel/CPU.h"

namespace {

const char PSS_NAME[] = "_PSS";
constexpr uint32_t PSS_ENTRY_ELEMENTS = 6;

bool decodeEntry(const AmlReader& aml, uint32_t& pos, PSSEntry& entry)
{
    uint32_t elements = 0;
    // A state must have exactly six elements; any other count rejects it.
    if (!aml.readPackageHeader(pos, elements) || elements != PSS_ENTRY_ELEMENTS)
        return false;
    // The order here is the package's element order, since the loop fills the fields in sequence.
    uint32_t* fields[PSS_ENTRY_ELEMENTS] = {&entry.CoreFrequency, &entry.Power,
                                            &entry.TransitionLatency, &entry.BusMasterLatency,
                                            &entry.Control, &entry.Status};
    for (uint32_t* field : fields) {
        uint64_t value = 0;
        if (!aml.readInteger(pos, value))
            return false;
        *field = static_cast<uint32_t>(value);
    }
    return true;
}

}  // namespace

PSS_generic::PSS_generic(const ACPITables& tables)
{
    for (const ACPITable* table : tables.definitionBlocks()) {
        std::vector<std::vector<PSSEntry>> found = decode(table->data.data(), table->length);
        // Appending keeps the numbering running across tables: if the first holds two objects, the
        // next table's first object gets index 2.
        m_objects.insert(m_objects.end(), found.begin(), found.end());
    }
}

std::vector<std::vector<PSSEntry>> PSS_generic::decode(const unsigned char* data, uint32_t length)
{
    std::vector<std::vector<PSSEntry>> objects;
    AmlReader(data, length).collectObjects<PSSEntry>(PSS_NAME, decodeEntry, objects);
    return objects;
}

int PSS_generic::get(const CPU* cpu, std::vector<PSSEntry>& entries) const
{
    if (!cpu)
        return -1;
    return getByIndex(cpu->processorIndex, entries);
}

int PSS_generic::getByIndex(int processorIndex, std::vector<PSSEntry>& entries) const
{
    // With four objects, indexes 0 to 3 are served and 4 gives -1, before entries is touched.
    if (processorIndex < 0 || processorIndex >= objectCount())
        return -1;
    entries = m_objects[processorIndex];
    return 0;
}
