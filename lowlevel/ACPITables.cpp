/*
 * Collects the firmware's ACPI tables into private copies that can be looked up by signature. The
 * constructor first searches physical memory for the root pointer and follows it through RSDT and
 * XSDT to the tables they list; if that fails, it asks Windows for the XSDT or RSDT and follows
 * that copy instead. Both routes meet in followTable and registerTable, and share the set of
 * followed addresses and the running byte total that bound the work. A table that cannot be read
 * is skipped, but a zero address that has to be followed throws ACPIException out of the
 * constructor.
 */
#include "lowlevel/ACPITables.h"

#include "lowlevel/ACPIException.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Memory.h"
#include "platform/win32/Win32.h"

#include <cstring>
#include <stdexcept>

namespace {

// MSR C001_0112: bits [31:16] give the end of the UEFI search window of the root pointer.
constexpr uint32_t MSR_C001_0112 = 0xC0010112u;
// Keeps the upper 16 bits in place instead of shifting them down, so the masked value is already
// an address on a 64 KB boundary.
constexpr uint32_t UEFI_WINDOW_END_MASK = 0xFFFF0000u;
constexpr uint64_t UEFI_WINDOW_SIZE = 0x100000u;

constexpr uint64_t LEGACY_WINDOW_START = 0xE0000u;
constexpr uint64_t LEGACY_WINDOW_END = 0xFFFFFu;
constexpr uint64_t NEXT_WINDOW_DISTANCE = 0xA00000u;
constexpr int MAX_SEARCH_WINDOWS = 10;
constexpr uint64_t SEARCH_CHUNK_STRIDE = 0x10000u;
constexpr uint32_t SEARCH_CHUNK_LENGTH = 0xFFFFu;
constexpr uint32_t SEARCH_STEP = 16;
constexpr uint32_t UEFI_SECOND_SEARCH_STEP = 4;
constexpr uint32_t UEFI_SECOND_SEARCH_OFFSET = 4;

const char ROOT_POINTER_SIGNATURE[] = "RSD PTR ";
// The lengths and offsets below are in bytes from the start of the root pointer. The
// first-revision part ends at byte 20, just where the length field of the longer form begins.
constexpr uint32_t ROOT_POINTER_SIGNATURE_LENGTH = 8;
constexpr uint32_t ROOT_POINTER_V1_LENGTH = 20;
constexpr uint32_t ROOT_POINTER_V2_LENGTH = 36;
constexpr uint32_t ROOT_POINTER_MAX_LENGTH = 4096;
constexpr uint32_t ROOT_POINTER_REVISION = 15;
constexpr uint32_t ROOT_POINTER_RSDT = 16;
constexpr uint32_t ROOT_POINTER_LENGTH = 20;
constexpr uint32_t ROOT_POINTER_XSDT = 24;

constexpr uint32_t TABLE_LENGTH_OFFSET = 4;
constexpr uint32_t TABLE_HEADER_LENGTH = 36;
constexpr uint32_t SIGNATURE_LENGTH = 4;
// Offsets count from the start of the table, header included, so this field is the first one after
// the 36-byte header.
constexpr uint32_t FACP_FIRMWARE_CTRL = 36;
constexpr uint32_t FACP_DSDT = 40;

// GetSystemFirmwareTable provider and table ids: the signature bytes read little-endian.
constexpr DWORD FIRMWARE_PROVIDER_ACPI = 0x41435049u;
constexpr DWORD FIRMWARE_TABLE_XSDT = 0x54445358u;
constexpr DWORD FIRMWARE_TABLE_RSDT = 0x54445352u;

const char EMPTY_GUID[] = "{00000000-0000-0000-0000-000000000000}";

uint32_t readLE32(const unsigned char* bytes)
{
    // Each byte is widened before its shift, so that a top byte of 0x80 or more cannot run into
    // the sign bit of an int. Bytes 24 01 00 00 give 0x124, or 292.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
        | uint32_t(bytes[3]) << 24;
}

uint64_t readLE64(const unsigned char* bytes)
{
    return uint64_t(readLE32(bytes)) | uint64_t(readLE32(bytes + 4)) << 32;
}

bool firmwareIsUEFI()
{
    // Legacy firmware answers every firmware-variable query with ERROR_INVALID_FUNCTION.
    if (GetFirmwareEnvironmentVariableA("", EMPTY_GUID, nullptr, 0) != 0)
        return false;
    // The error code has to be fetched straight after the query, since another API call could
    // overwrite it. Any error but this one is taken as UEFI.
    return GetLastError() != ERROR_INVALID_FUNCTION;
}

// Gives the low half of the register. A result of 0 makes firstWindow return an empty window,
// which sends the constructor on to the operating system's copy.
uint32_t readUEFIWindowRegister()
{
    uint32_t high = 0;
    uint32_t low = 0;
    try {
        MSR_win msr;
        msr.read(MSR_C001_0112, high, low, 0, 0, false);
    } catch (const std::runtime_error&) {
        low = 0;  // no driver: as a failed read, no window
    }
    return low;
}

}  // namespace

ACPITables::ACPITables(Memory* memory)
    : m_memory(memory)
{
    uint64_t address = 0;
    unsigned char copy[ROOT_POINTER_V1_LENGTH] = {};
    // The order of the conditions matters: the search dereferences m_memory, and loadRootPointer
    // needs the address and bytes that the search fills in.
    if (m_memory && findRootPointer(address, copy) && loadRootPointer(address, copy))
        return;
    loadFromFirmware();
}

ACPITables::~ACPITables()
{
    // Both indexes hold plain pointers into the records owned by m_tables, so they are emptied
    // before the records go. Pointers handed out by the getters end with this object too.
    m_bySignature.clear();
    m_byAddress.clear();
    m_tables.clear();
}

// Returns a borrowed pointer, or null when the signature is absent. Where a signature can occur
// more than once, as with SSDT, getTables gives all of them.
const ACPITable* ACPITables::getTable(const std::string& signature) const
{
    auto it = m_bySignature.find(signature);
    return it == m_bySignature.end() ? nullptr : it->second;
}

std::vector<const ACPITable*> ACPITables::getTables(const std::string& signature) const
{
    std::vector<const ACPITable*> result;
    auto range = m_bySignature.equal_range(signature);
    for (auto it = range.first; it != range.second; ++it)
        result.push_back(it->second);
    return result;
}

std::vector<const ACPITable*> ACPITables::allTables() const
{
    std::vector<const ACPITable*> result;
    for (const auto& table : m_tables)
        result.push_back(table.get());
    return result;
}

// The DSDT comes first because SSDTs add to the definitions it makes. A missing DSDT does not hold
// back the SSDTs.
std::vector<const ACPITable*> ACPITables::definitionBlocks() const
{
    std::vector<const ACPITable*> blocks;
    if (const ACPITable* dsdt = getTable("DSDT"))
        blocks.push_back(dsdt);
    for (const ACPITable* ssdt : getTables("SSDT"))
        blocks.push_back(ssdt);
    return blocks;
}

ACPITables::SearchWindow ACPITables::firstWindow() const
{
    if (!firmwareIsUEFI())
        return SearchWindow{LEGACY_WINDOW_START, LEGACY_WINDOW_END, false};
    const uint64_t end = readUEFIWindowRegister() & UEFI_WINDOW_END_MASK;
    if (end < UEFI_WINDOW_SIZE)
        return SearchWindow{0, 0, true};  // would begin below address 0: nothing to search
    // A register value of 0xDFFE1234 is masked to 0xDFFE0000, which gives the window 0xDFEE0000 to
    // 0xDFFE0000.
    return SearchWindow{end - UEFI_WINDOW_SIZE, end, true};
}

// Searches the first window and then moves downwards in adjoining windows of 0xA00000 bytes. With
// ten windows at most, a UEFI search covers 1 MB plus nine times 10 MB.
bool ACPITables::findRootPointer(uint64_t& address, unsigned char* copy) const
{
    SearchWindow window = firstWindow();
    if (window.end == 0)
        return false;
    for (int i = 0; i < MAX_SEARCH_WINDOWS; ++i) {
        if (findInWindow(window, address, copy))
            return true;
        // Stops before the subtraction below would wrap past address 0. The legacy window starts
        // at 0xE0000, under this distance, so legacy firmware gets exactly one window.
        if (window.start < NEXT_WINDOW_DISTANCE)
            return false;
        window.end = window.start;
        window.start -= NEXT_WINDOW_DISTANCE;
    }
    return false;
}

bool ACPITables::findInWindow(const SearchWindow& window, uint64_t& address,
                              unsigned char* copy) const
{
    const auto* pattern = reinterpret_cast<const unsigned char*>(ROOT_POINTER_SIGNATURE);
    // The legacy window takes two chunks, at 0xE0000 and 0xF0000; the first UEFI window takes
    // sixteen.
    for (uint64_t chunk = window.start; chunk < window.end; chunk += SEARCH_CHUNK_STRIDE) {
        uint64_t match = 0;
        if (!m_memory->findPattern(chunk, SEARCH_CHUNK_LENGTH, pattern,
                                   ROOT_POINTER_SIGNATURE_LENGTH, SEARCH_STEP, copy,
                                   ROOT_POINTER_V1_LENGTH, match, false))
            continue;
        address = match;
        if (window.uefi) {
            // UEFI firmware may keep a stale copy just before the live root pointer. The
            // later match replaces the first only as a whole (address and bytes together).
            unsigned char second[ROOT_POINTER_V1_LENGTH] = {};
            uint64_t secondMatch = 0;
            // Starting 4 bytes past the first match keeps the search from finding that match
            // again. The separate buffer leaves copy intact when there is no second match.
            if (m_memory->findPattern(match + UEFI_SECOND_SEARCH_OFFSET, SEARCH_CHUNK_LENGTH,
                                      pattern, ROOT_POINTER_SIGNATURE_LENGTH,
                                      UEFI_SECOND_SEARCH_STEP, second, ROOT_POINTER_V1_LENGTH,
                                      secondMatch, false)) {
                address = secondMatch;
                std::memcpy(copy, second, ROOT_POINTER_V1_LENGTH);
            }
        }
        return true;
    }
    return false;
}

bool ACPITables::readPhysical(uint64_t address, void* buffer, uint32_t count,
                              bool callerPinned) const
{
    if (!m_memory)
        return false;
    // Compares without adding, as the sum itself could overflow: for 4 bytes the highest accepted
    // address is 0xFFFFFFFFFFFFFFFC. A count of 0 is let past because count - 1 would wrap.
    if (count > 0 && address > ~uint64_t(0) - (count - 1))
        return false;  // would wrap around the address space
    return m_memory->read(static_cast<uint32_t>(address >> 32), static_cast<uint32_t>(address),
                          buffer, count, callerPinned);
}

// Reads the whole root pointer again at its final length, then follows the tables it names. It
// returns false only before anything has been registered or marked as followed, so the fallback
// starts from an empty state.
bool ACPITables::loadRootPointer(uint64_t address, const unsigned char* copy)
{
    const unsigned char revision = copy[ROOT_POINTER_REVISION];
    uint32_t length = ROOT_POINTER_V1_LENGTH;
    if (revision != 0) {
        unsigned char lengthBytes[4] = {};
        // If this read fails, length stays 20 and the check below settles on the first-revision
        // form. A declared length of 24 also falls back to 20, while 36 is accepted.
        if (readPhysical(address + ROOT_POINTER_LENGTH, lengthBytes, 4, false))
            length = readLE32(lengthBytes);
        // A length that cannot hold the 64-bit root table address, or an absurd one, leaves
        // only the first-revision part trustworthy.
        if (length < ROOT_POINTER_V2_LENGTH || length > ROOT_POINTER_MAX_LENGTH)
            length = ROOT_POINTER_V1_LENGTH;
    }

    auto rootPointer = std::make_unique<ACPITable>();
    rootPointer->data.assign(length, 0);
    if (!readPhysical(address, rootPointer->data.data(), length, true))
        return false;
    rootPointer->length = length;
    rootPointer->address = address;
    rootPointer->signature.assign(reinterpret_cast<const char*>(rootPointer->data.data()),
                                  ROOT_POINTER_SIGNATURE_LENGTH);
    // Marks the root pointer as followed, so that a table entry pointing back at it is not loaded
    // as a table.
    m_followed.insert(address);

    const unsigned char* bytes = rootPointer->data.data();
    loadTable(readLE32(bytes + ROOT_POINTER_RSDT), 0);
    // The XSDT field lies at bytes 24 to 31 and exists only in the longer form. Tables already
    // reached through the RSDT are not loaded twice, because claimAddress refuses a known address.
    if (length >= ROOT_POINTER_V2_LENGTH) {
        const uint64_t xsdt = readLE64(bytes + ROOT_POINTER_XSDT);
        if (xsdt != 0)
            loadTable(xsdt, 0);
    }
    registerTable(std::move(rootPointer));
    return true;
}

// Returns true only the first time an address is seen. This ends cycles between tables, and the
// count limit ends long chains of bogus addresses.
bool ACPITables::claimAddress(uint64_t address)
{
    if (m_followed.size() >= MAX_TABLE_COUNT)
        return false;
    return m_followed.insert(address).second;
}

bool ACPITables::claimBytes(uint32_t length)
{
    // The total never exceeds the limit, so this subtraction cannot wrap, whereas adding length to
    // the total first might.
    if (length > MAX_TOTAL_LENGTH - m_totalLength)
        return false;
    m_totalLength += length;
    return true;
}

// Loads one table and, through followTable, those it points to. Depth counts the links from the
// root table: XSDT 0, FACP 1, DSDT 2, so a MAX_NESTING below 2 would lose the DSDT.
void ACPITables::loadTable(uint64_t address, int depth)
{
    if (address == 0)
        throw ACPIException();
    if (depth > MAX_NESTING || !claimAddress(address))
        return;

    unsigned char lengthBytes[4] = {};
    // The size is unknown until the header's length field has been read, so those 4 bytes are
    // fetched on their own first.
    if (!readPhysical(address + TABLE_LENGTH_OFFSET, lengthBytes, 4, false))
        return;
    const uint32_t length = readLE32(lengthBytes);
    // claimBytes stands last so that a length refused by the range checks uses up none of the byte
    // budget. The lower bound also keeps the entry count in followEntries from going negative.
    if (length < TABLE_HEADER_LENGTH || length > MAX_TABLE_LENGTH || !claimBytes(length))
        return;

    auto table = std::make_unique<ACPITable>();
    table->data.assign(length, 0);
    if (!readPhysical(address, table->data.data(), length, false))
        return;
    table->length = length;
    table->address = address;
    table->signature.assign(reinterpret_cast<const char*>(table->data.data()), SIGNATURE_LENGTH);
    // Children are followed before their parent is registered, so they come earlier in m_tables,
    // and a parent whose child throws is not registered at all.
    followTable(*table, depth);
    registerTable(std::move(table));
}

void ACPITables::followTable(ACPITable& table, int depth)
{
    if (table.signature == "XSDT") {
        followEntries(table, 8, depth);
    } else if (table.signature == "RSDT") {
        followEntries(table, 4, depth);
    } else if (table.signature == "FACP") {
        // Both 4-byte pointers must lie inside the table, which takes at least 44 bytes.
        if (table.length < FACP_DSDT + 4)
            return;
        loadTable(readLE32(table.data.data() + FACP_FIRMWARE_CTRL), depth + 1);
        loadTable(readLE32(table.data.data() + FACP_DSDT), depth + 1);
    }
}

void ACPITables::followEntries(const ACPITable& table, uint32_t entrySize, int depth)
{
    // An XSDT of 100 bytes has 64 after its header, which makes 8 entries. The division drops an
    // incomplete entry at the end.
    const uint32_t count = (table.length - TABLE_HEADER_LENGTH) / entrySize;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = table.data.data() + TABLE_HEADER_LENGTH + i * entrySize;
        loadTable(entrySize == 8 ? readLE64(entry) : readLE32(entry), depth + 1);
    }
}

void ACPITables::registerTable(std::unique_ptr<ACPITable> table)
{
    // The plain pointer is taken before the move empties table. It stays valid as m_tables grows,
    // because only the owning pointers move and not the records.
    const ACPITable* record = table.get();
    m_tables.push_back(std::move(table));
    m_bySignature.emplace(record->signature, record);
    m_byAddress.emplace(record->address, record);
}

bool ACPITables::loadFromFirmware()
{
    // The XSDT is tried first as its entries hold 64-bit addresses; the RSDT is requested only if
    // that fails.
    return loadFirmwareTable(FIRMWARE_TABLE_XSDT) || loadFirmwareTable(FIRMWARE_TABLE_RSDT);
}

bool ACPITables::loadFirmwareTable(uint32_t signature)
{
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    if (!kernel)
        return false;
    // Older systems lack the function: it is looked up at run time.
    auto getTable = reinterpret_cast<PGetSystemFirmwareTable>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemFirmwareTable")));
    if (!getTable)
        return false;

    // The first call, without a buffer, returns the size needed and the second fills the buffer. A
    // second result larger than size means the buffer was too small and holds no usable table.
    const UINT size = getTable(FIRMWARE_PROVIDER_ACPI, signature, nullptr, 0);
    if (size == 0 || size > MAX_TABLE_LENGTH)
        return false;
    std::vector<unsigned char> buffer(size, 0);
    const UINT written = getTable(FIRMWARE_PROVIDER_ACPI, signature, buffer.data(), size);
    if (written == 0 || written > size)
        return false;
    // An unusable copy from the operating system counts as none.
    if (!loadTableFromBuffer(buffer.data(), written))
        return false;

    // This route never sees the real root pointer, so a record with just the signature and zeros
    // stands in for it. Lookups of "RSD PTR " thus succeed on both routes, but its table addresses
    // are 0 and must not be followed.
    auto placeholder = std::make_unique<ACPITable>();
    placeholder->data.assign(ROOT_POINTER_V2_LENGTH, 0);
    std::memcpy(placeholder->data.data(), ROOT_POINTER_SIGNATURE, ROOT_POINTER_SIGNATURE_LENGTH);
    placeholder->length = ROOT_POINTER_V2_LENGTH;
    placeholder->address = 0;
    placeholder->signature = ROOT_POINTER_SIGNATURE;
    registerTable(std::move(placeholder));
    return true;
}

// Accepts a table already in memory, whose declared length may be shorter than the buffer but not
// longer. The bytes are copied, so the caller may free the buffer afterwards.
bool ACPITables::loadTableFromBuffer(const unsigned char* buffer, uint32_t size)
{
    if (size < TABLE_HEADER_LENGTH)
        return false;
    const uint32_t length = readLE32(buffer + TABLE_LENGTH_OFFSET);
    if (length < TABLE_HEADER_LENGTH || length > size)
        return false;
    const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
    if (!claimAddress(address) || !claimBytes(length))
        return false;
    auto table = std::make_unique<ACPITable>();
    table->data.assign(buffer, buffer + length);
    table->length = length;
    table->address = address;
    table->signature.assign(reinterpret_cast<const char*>(buffer), SIGNATURE_LENGTH);
    // The entries hold physical addresses, so following them still needs m_memory. Without it,
    // readPhysical fails for each entry and only this table is registered.
    followTable(*table, 0);
    registerTable(std::move(table));
    return true;
}
