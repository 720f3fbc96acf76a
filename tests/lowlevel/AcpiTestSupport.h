/*
 * Builds the inputs that ACPI tests run on: simulator profiles that take their tables from a JSON
 * section, and byte images of tables that a test lays out itself. The table makers return plain
 * byte arrays, which FakeMemory::poke puts at addresses the test picks and which the walker then
 * reads through the Memory interface. FakeMemory also counts reads and logs searches, so a test
 * can check how memory was walked as well as what was found. The makers fill in signatures and
 * lengths but leave the checksum bytes zero.
 */
#ifndef VANTREL_TESTS_LOWLEVEL_ACPITESTSUPPORT_H
#define VANTREL_TESTS_LOWLEVEL_ACPITESTSUPPORT_H

// Machines with firmware tables for the ACPI tests, and an in-process physical memory for the
// tests that need to see (or break) every byte the table walker reads.

#include "lowlevel/CPU.h"
#include "lowlevel/Memory.h"
#include "lowlevel/Memory_win.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace acpitest {

inline QString fixtureDirectory()
{
    return QString(VANTREL_SOURCE_DIR) + "/tests/fixtures/acpi";
}

// The four-core Vesk preset with the given "acpi" section.
inline sim::Profile profileWith(const QJsonObject& acpi, bool uefi = false)
{
    sim::Profile p = sim::Profile::preset("vesk");
    p.acpi = acpi;
    p.os.uefi = uefi;
    p.directory = fixtureDirectory();
    return p;
}

// A CPU record for operating-system processor `index`.
inline std::unique_ptr<CPU> cpuRecord(int index)
{
    std::unique_ptr<CPU> cpu(new CPU);
    cpu->processorIndex = index;
    cpu->apicId = index;
    return cpu;
}

// The physical-memory accessor of the first CPU of the installed machine, as the callers of
// ACPITables hand it over.
struct FirstCpuMemory
{
    // Must stay above `memory`: members are initialised in declaration order, and `memory` takes
    // the raw pointer out of this one.
    std::unique_ptr<CPU> cpu = cpuRecord(0);
    Memory_win memory{cpu.get()};
};

// Sparse physical memory inside the test; unbacked bytes read as zero.
class FakeMemory : public Memory
{
public:
    static constexpr uint64_t PAGE = 4096;

    void poke(uint64_t address, const QByteArray& bytes)
    {
        for (int i = 0; i < bytes.size(); ++i)
            byteAt(address + uint64_t(i)) = uint8_t(bytes[i]);
    }

    bool read(uint32_t high, uint32_t low, void* buffer, uint32_t count, bool) override
    {
        const uint64_t address = (uint64_t(high) << 32) | low;
        bytesRead += count;
        ++reads;
        auto* out = static_cast<uint8_t*>(buffer);
        for (uint32_t done = 0; done < count;) {
            const uint64_t at = address + done;
            // Stops each copy at the page end, since pages are separate vectors. Eight bytes at
            // 0x1FFC go as four from page 1 and four from page 2.
            const uint32_t chunk = uint32_t(std::min<uint64_t>(count - done, PAGE - at % PAGE));
            auto page = m_pages.find(at / PAGE);
            if (page == m_pages.end())
                std::memset(out + done, 0, chunk);
            else
                std::memcpy(out + done, page->second.data() + at % PAGE, chunk);
            done += chunk;
        }
        // The buffer is filled and the counters raised even when the read fails. Subtracting
        // instead of adding keeps the range from wrapping: 16 bytes at 0x1000 fail for a
        // failAddress of 0x100F but not of 0x1010.
        return !(failAddress >= address && failAddress - address < count);
    }

    bool findPattern(uint64_t start, uint32_t length, const void* pattern, uint32_t patternLength,
                     uint32_t step, void* copyBuffer, uint32_t copyLength, uint64_t& match,
                     bool) override
    {
        searches.push_back(Search{start, length, step});
        const auto* wanted = static_cast<const uint8_t*>(pattern);
        // Only the start of a match has to lie within `length`; the pattern and the copied bytes
        // may run past it. A zero step ends the search at once. Bytes come from peek, so searches
        // neither raise the read counters nor hit failAddress.
        for (uint64_t at = start; step && at - start < length; at += step) {
            bool equal = true;
            for (uint32_t i = 0; i < patternLength && equal; ++i)
                equal = peek(at + i) == wanted[i];
            if (!equal)
                continue;
            match = at;
            auto* copy = static_cast<uint8_t*>(copyBuffer);
            for (uint32_t i = 0; i < copyLength; ++i)
                copy[i] = peek(at + i);
            return true;
        }
        return false;
    }

    struct Search
    {
        uint64_t start;
        uint32_t length;
        uint32_t step;
    };
    std::vector<Search> searches;
    uint64_t bytesRead = 0;
    uint64_t reads = 0;
    uint64_t failAddress = ~uint64_t(0);

private:
    uint8_t peek(uint64_t address) const
    {
        auto page = m_pages.find(address / PAGE);
        return page == m_pages.end() ? 0 : page->second[address % PAGE];
    }
    uint8_t& byteAt(uint64_t address)
    {
        // Looking up a new page inserts an empty vector, which is then sized and zeroed, so bytes
        // around a poked one read as zero.
        std::vector<uint8_t>& page = m_pages[address / PAGE];
        if (page.empty())
            page.assign(PAGE, 0);
        return page[address % PAGE];
    }

    std::map<uint64_t, std::vector<uint8_t>> m_pages;
};

// Little table makers for hand-built layouts.
inline QByteArray le(uint64_t value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

inline QByteArray table(const char* signature, const QByteArray& body)
{
    QByteArray bytes(36, '\0');
    bytes.replace(0, 4, QByteArray(signature, 4));
    bytes += body;
    // Patched in last because the length covers header and body: the 208-byte body from facp gives
    // 244, stored as F4 00 00 00.
    bytes.replace(4, 4, le(uint64_t(bytes.size()), 4));
    return bytes;
}

inline QByteArray rootPointer(int revision, uint32_t rsdt, uint64_t xsdt)
{
    QByteArray bytes("RSD PTR ", 8);
    bytes += QByteArray(7, '\0');
    bytes += char(revision);
    // The length field is 36 for each revision, which is also the size of the array built here.
    bytes += le(rsdt, 4) + le(36, 4) + le(xsdt, 8) + QByteArray(4, '\0');
    return bytes;
}

inline QByteArray facp(uint32_t facs, uint32_t dsdt)
{
    return table("FACP", QByteArray(0) + le(facs, 4) + le(dsdt, 4) + QByteArray(200, '\0'));
}

} // namespace acpitest

#endif
