#ifndef VANTREL_LOWLEVEL_ACPITABLES_H
#define VANTREL_LOWLEVEL_ACPITABLES_H

#include "lowlevel/ACPITable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Memory;

// The machine's firmware tables: the root pointer is searched in physical memory (or the
// operating system hands over the root table), every table reachable from it is copied,
// and the copies are looked up by signature. Firmware tables are untrusted: every length is
// checked against its table and a sane maximum, and every address is followed once.
class ACPITables
{
public:
    // Largest table accepted; real definition blocks stay far below it.
    static constexpr uint32_t MAX_TABLE_LENGTH = 4u * 1024u * 1024u;
    // Most tables loaded from one machine, and deepest nesting of root tables.
    static constexpr size_t MAX_TABLE_COUNT = 512;
    static constexpr int MAX_NESTING = 8;
    // Most bytes copied in one walk: hostile tables within the two limits above could
    // otherwise make start-up allocate gigabytes. A table that would pass it is skipped.
    static constexpr uint64_t MAX_TOTAL_LENGTH = 16u * 1024u * 1024u;

    // Searches and loads with `memory` (not owned; kept alive by the caller). Throws
    // ACPIException when a table pointer that must be followed is 0.
    explicit ACPITables(Memory* memory);
    ~ACPITables();

    ACPITables(const ACPITables&) = delete;
    ACPITables& operator=(const ACPITables&) = delete;

    // First table registered with exactly this signature, or null.
    const ACPITable* getTable(const std::string& signature) const;
    // Every table with this signature, in registration order.
    std::vector<const ACPITable*> getTables(const std::string& signature) const;
    // Every table in registration order (children before the table that leads to them).
    std::vector<const ACPITable*> allTables() const;
    // The definition blocks that hold AML: the DSDT first (when there is one), then every
    // SSDT in registration order.
    std::vector<const ACPITable*> definitionBlocks() const;

private:
    struct SearchWindow {
        uint64_t start;
        uint64_t end;  // exclusive
        bool uefi;
    };

    SearchWindow firstWindow() const;
    bool findRootPointer(uint64_t& address, unsigned char* copy) const;
    bool findInWindow(const SearchWindow& window, uint64_t& address, unsigned char* copy) const;
    bool loadRootPointer(uint64_t address, const unsigned char* copy);
    bool loadFromFirmware();
    bool loadFirmwareTable(uint32_t signature);

    void loadTable(uint64_t address, int depth);
    bool loadTableFromBuffer(const unsigned char* buffer, uint32_t size);
    void followTable(ACPITable& table, int depth);
    void followEntries(const ACPITable& table, uint32_t entrySize, int depth);
    void registerTable(std::unique_ptr<ACPITable> table);
    bool claimAddress(uint64_t address);
    bool claimBytes(uint32_t length);
    bool readPhysical(uint64_t address, void* buffer, uint32_t count, bool callerPinned) const;

    Memory* m_memory;
    std::vector<std::unique_ptr<ACPITable>> m_tables;
    std::multimap<std::string, const ACPITable*> m_bySignature;
    std::multimap<uint64_t, const ACPITable*> m_byAddress;
    std::set<uint64_t> m_followed;
    uint64_t m_totalLength = 0;
};

#endif
