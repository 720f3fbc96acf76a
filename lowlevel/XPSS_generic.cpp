/*
 * Decodes the XPSS packages of the ACPI definition blocks once, at construction, into a list that
 * lookups by processor index then copy from. The AML reader finds the objects by name and is
 * handed decodeEntry for their states.
 */
#include "lowlevel/XPSS_generic.h"

#include "lowlevel/ACPITables.h"
#include "lowlevel/AmlReader.h"
#include "lowlevel/CPU.h"

namespace {

const char XPSS_NAME[] = "XPSS";
constexpr uint32_t XPSS_ENTRY_ELEMENTS = 8;

// Reads must follow the package order, since each one continues from the shared position. On
// failure the entry may be partly filled, so its contents count only when this returns true.
bool decodeEntry(const AmlReader& aml, uint32_t& pos, XPSSEntry& entry)
{
    uint32_t elements = 0;
    if (!aml.readPackageHeader(pos, elements) || elements != XPSS_ENTRY_ELEMENTS)
        return false;
    uint32_t* integers[] = {&entry.CoreFrequency, &entry.Power, &entry.TransitionLatency,
                            &entry.BusMasterLatency};
    for (uint32_t* field : integers) {
        uint64_t value = 0;
        if (!aml.readInteger(pos, value))
            return false;
        *field = static_cast<uint32_t>(value);
    }
    XPSSEntry::Buffer* buffers[] = {&entry.Control, &entry.Status, &entry.ControlMask,
                                    &entry.StatusMask};
    for (XPSSEntry::Buffer* buffer : buffers) {
        if (!aml.readBuffer(pos, *buffer))
            return false;
    }
    return true;
}

}  // namespace

XPSS_generic::XPSS_generic(const ACPITables& tables)
{
    for (const ACPITable* table : tables.definitionBlocks()) {
        // Results are appended without removing duplicates, because an object's place in the
        // combined list is its processor index: if the first table holds two, the next table's
        // first object serves processor 2.
        std::vector<std::vector<XPSSEntry>> found = decode(table->data.data(), table->length);
        m_objects.insert(m_objects.end(), found.begin(), found.end());
    }
}

std::vector<std::vector<XPSSEntry>> XPSS_generic::decode(const unsigned char* data,
                                                         uint32_t length)
{
    std::vector<std::vector<XPSSEntry>> objects;
    AmlReader(data, length).collectObjects<XPSSEntry>(XPSS_NAME, decodeEntry, objects);
    return objects;
}

int XPSS_generic::get(const CPU* cpu, std::vector<XPSSEntry>& entries) const
{
    if (!cpu)
        return -1;
    return getByIndex(cpu->processorIndex, entries);
}

int XPSS_generic::getByIndex(int processorIndex, std::vector<XPSSEntry>& entries) const
{
    // Checked before the assignment, so a failed lookup leaves the caller's entries alone.
    if (processorIndex < 0 || processorIndex >= objectCount())
        return -1;
    entries = m_objects[processorIndex];
    return 0;
}
