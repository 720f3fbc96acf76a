// GetSystemFirmwareTable over the simulated machine's physical memory: the operating system's
// copy of the firmware tables is what the firmware left there.

#include "platform/win32/Win32.h"

#include "platform/sim/AcpiTableBuilder.h"
#include "platform/sim/Machine.h"

#include <QByteArray>

#include <cstring>
#include <set>

namespace {

constexpr uint64_t BIOS_AREA = 0xE0000;
constexpr uint64_t BIOS_AREA_END = 0x100000;
constexpr uint64_t FIRM_AREA_END = 0x100000;
constexpr uint64_t PARAGRAPH = 16;
// Byte offsets of the fields within the root pointer structure.
constexpr int RSDP_RSDT = 16;
constexpr int RSDP_REVISION = 15;
constexpr int RSDP_XSDT = 24;
constexpr uint32_t TABLE_HEADER = 36;
// An upper limit of 1 MiB, so that a damaged length field cannot cause a huge read.
constexpr uint32_t MAX_TABLE = 1u << 20;
constexpr int FACP_DSDT = 40;
constexpr int MAX_ENTRIES = 256;
// The trailing space belongs to the signature. The array also holds a terminator, hence the
// explicit length of 8 in the comparison.
const char RSDP_SIGNATURE[] = "RSD PTR ";

// Assembles the value from its highest byte down: bytes 34 12 00 00 give 0x1234. The array must
// hold four bytes from the given offset.
uint32_t le32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

uint64_t le64(const QByteArray& b, int at)
{
    return uint64_t(le32(b, at)) | (uint64_t(le32(b, at + 4)) << 32);
}

// Looks at each 16-byte boundary and takes the first match. The address is left alone when nothing
// is found.
bool findRootPointer(sim::Machine& m, uint64_t& address)
{
    for (uint64_t a = BIOS_AREA; a < BIOS_AREA_END; a += PARAGRAPH)
        if (m.peekMemory(a, 8) == QByteArray(RSDP_SIGNATURE, 8)) {
            address = a;
            return true;
        }
    return false;
}

// A table with a sane header at that address, or empty.
QByteArray loadTable(sim::Machine& m, uint64_t address)
{
    if (address == 0)
        return QByteArray();
    QByteArray header = m.peekMemory(address, TABLE_HEADER);
    uint32_t length = le32(header, 4);
    // The length includes the header, so anything below 36 cannot be a table.
    if (length < TABLE_HEADER || length > MAX_TABLE)
        return QByteArray();
    return m.peekMemory(address, length);
}

// The lowest byte is the first character: 0x50434146 becomes "FACP".
QByteArray signatureOf(DWORD id)
{
    QByteArray s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((id >> (8 * i)) & 0xFF);
    return s;
}

QByteArray findAcpiTable(sim::Machine& m, DWORD id)
{
    uint64_t rsdp = 0;
    if (!findRootPointer(m, rsdp))
        return QByteArray();
    QByteArray root = m.peekMemory(rsdp, 36);
    QByteArray wanted = signatureOf(id);
    QByteArray rsdt = loadTable(m, le32(root, RSDP_RSDT));
    // The 64-bit address exists only from revision 2 on; in an older structure those bytes mean
    // nothing.
    QByteArray xsdt = uint8_t(root[RSDP_REVISION]) >= 2 ? loadTable(m, le64(root, RSDP_XSDT)) : QByteArray();
    // The root tables are not among their own entries, so they are answered before the search.
    if (wanted == "RSDT")
        return rsdt;
    if (wanted == "XSDT")
        return xsdt;
    // Shared by both searches, so a table listed in both roots is loaded only once.
    std::set<uint64_t> seen;
    auto search = [&](const QByteArray& sdt, int entrySize) -> QByteArray {
        if (sdt.isEmpty())
            return QByteArray();
        // The division drops an incomplete last entry. A root of 60 bytes holds (60 - 36) / 8 = 3
        // wide entries or 6 narrow ones.
        int count = std::min(int((sdt.size() - TABLE_HEADER) / entrySize), MAX_ENTRIES);
        for (int i = 0; i < count; ++i) {
            int at = int(TABLE_HEADER) + i * entrySize;
            uint64_t address = entrySize == 8 ? le64(sdt, at) : le32(sdt, at);
            if (!seen.insert(address).second)
                continue;
            QByteArray table = loadTable(m, address);
            if (table.left(4) == wanted)
                return table;
            // The DSDT is not listed in the root; its address stands in the FACP. Reading four
            // bytes at offset 40 needs a table of at least 44 bytes.
            if (wanted == "DSDT" && table.left(4) == "FACP" && table.size() >= FACP_DSDT + 4) {
                QByteArray dsdt = loadTable(m, le32(table, FACP_DSDT));
                if (dsdt.left(4) == "DSDT")
                    return dsdt;
            }
        }
        return QByteArray();
    };
    // The 64-bit root is preferred, and the 32-bit one is searched only if that finds nothing.
    QByteArray found = search(xsdt, 8);
    return found.isEmpty() ? search(rsdt, 4) : found;
}

} // namespace

UINT WINAPI GetSystemFirmwareTable(DWORD provider, DWORD id, PVOID buffer, DWORD bufferSize)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::current();
    QByteArray table;
    if (provider == FIRMWARE_TABLE_PROVIDER_ACPI) {
        // The table builder knows the operating system's copy of the tables it made; search
        // memory only for machines it did not answer for.
        if (!sim::acpiFirmwareTable(*machine, id, table))
            table = findAcpiTable(*machine, id);
    } else if (provider == FIRMWARE_TABLE_PROVIDER_FIRM) {
        // For this provider the id is a physical address, and the result runs from there to the
        // end of the area: 0xF0000 gives 0x10000 bytes.
        if (id >= BIOS_AREA && id < FIRM_AREA_END)
            table = machine->peekMemory(id, size_t(FIRM_AREA_END - id));
    }
    // An unknown provider, an address outside the area and a missing table all end here.
    if (table.isEmpty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // The full size is returned whether or not the copy took place, so the caller must compare it
    // with its buffer size. A null buffer with size 0 is a plain size query and sets no error.
    if (buffer && bufferSize >= DWORD(table.size()))
        std::memcpy(buffer, table.constData(), size_t(table.size()));
    else if (bufferSize != 0 || buffer)
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return UINT(table.size());
}
