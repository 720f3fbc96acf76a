/*
 * Turns typed hardware requests into packed records and passes them to the tools driver through
 * one function, send, which makes the DeviceIoControl call and fills the optional status. Each
 * request method builds its record, names the request code and the function that picks the status
 * out of the reply, then copies results back to the caller. The device handle is the shared state:
 * a caller may open it once for many requests, or leave it closed, in which case send opens it for
 * a single request and closes it again.
 */
#include "lowlevel/ToolsInterface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The driver reads these records by byte offset, so a changed field or lost packing must stop the
// build instead of sending misplaced data. Here five 32-bit words make 20 bytes.
static_assert(sizeof(ToolsInterface::MSRRecord) == 20, "MSR record");
static_assert(sizeof(ToolsInterface::PortRecord) == 8, "port record");
// 8 address bytes, 2 for the count and 2 for the status put the data at 12, and 256 data bytes
// bring the total to 268.
static_assert(sizeof(ToolsInterface::PhysicalReadRecord) == 268, "physical-read record");
static_assert(offsetof(ToolsInterface::PhysicalReadRecord, status) == 10, "physical-read status");
// Two 64-bit and four 32-bit fields fill 32 bytes, the status takes 2, the pattern runs from 34 to
// 289 and the 8192 copy bytes start at 290, giving 8482.
static_assert(sizeof(ToolsInterface::PatternSearchRecord) == 8482, "pattern-search record");
static_assert(offsetof(ToolsInterface::PatternSearchRecord, status) == 32, "pattern-search status");
static_assert(offsetof(ToolsInterface::PatternSearchRecord, copy) == 290, "pattern-search copy");
// Six single bytes are followed directly by the 32-bit data at offset 6. With natural alignment
// the data would move to 8 and the record would grow to 12 bytes.
static_assert(sizeof(ToolsInterface::PCIRecord) == 10, "PCI record");
static_assert(offsetof(ToolsInterface::PCIRecord, status) == 5, "PCI status");
static_assert(sizeof(ToolsInterface::PCIExtRecord) == 12, "PCI extended record");
static_assert(offsetof(ToolsInterface::PCIExtRecord, offset) == 6, "PCI extended offset");
static_assert(sizeof(ToolsInterface::BrixFIDVIDInput) == 8, "FID/VID input");
static_assert(sizeof(ToolsInterface::BrixFIDVIDOutput) == 8, "FID/VID output");
// The single flag byte after 32 bytes of other fields makes 33; without packing, the record would
// be padded to a multiple of 8.
static_assert(sizeof(ToolsInterface::MappingRecord) == 33, "mapping record");
static_assert(offsetof(ToolsInterface::MappingRecord, flag) == 32, "mapping flag");

namespace {

// {3B5C8E47-9A21-4F6D-8E14-6C2A910B5D73}: the interface class of the tools driver in use.
const GUID TOOLS_DRIVER_INTERFACE_CLASS = {0x3B5C8E47, 0x9A21, 0x4F6D,
                                           {0x8E, 0x14, 0x6C, 0x2A, 0x91, 0x0B, 0x5D, 0x73}};

// Widths are byte counts. The same constants fill the 16-bit width field of a port record and the
// 8-bit one of the PCI records.
const uint8_t WIDTH_BYTE = 1;
const uint8_t WIDTH_WORD = 2;
const uint8_t WIDTH_DWORD = 4;

// For replies whose only verdict is the result of the call. The FID/VID request uses it too,
// because the status word in its output is the answer handed to the caller, not a driver status.
uint16_t noStatus(const void*)
{
    return 0;
}

// This and the following functions share one signature so that send can take any of them as a
// pointer; each must be paired with the record type it casts to.
uint16_t physicalStatus(const void* out)
{
    return static_cast<const ToolsInterface::PhysicalReadRecord*>(out)->status;
}

uint16_t patternStatus(const void* out)
{
    return static_cast<const ToolsInterface::PatternSearchRecord*>(out)->status;
}

uint16_t pciStatus(const void* out)
{
    return static_cast<const ToolsInterface::PCIRecord*>(out)->status;
}

uint16_t pciExtStatus(const void* out)
{
    return static_cast<const ToolsInterface::PCIExtRecord*>(out)->status;
}

uint16_t mappingStatus(const void* out)
{
    // The mapping record has a 32-bit status but ToolsStatus is given 16 bits, so only the low
    // half is reported: 0x00020005 is passed on as 0x0005.
    return uint16_t(static_cast<const ToolsInterface::MappingRecord*>(out)->status & 0xFFFFu);
}

// Writes all four fields together, so nothing from an earlier request survives in a reused status.
// A null status means the caller does not want the details.
void setStatus(ToolsStatus* status, DWORD ioctl, uint16_t driverStatus, DWORD win32Error, bool succeeded)
{
    if (!status)
        return;
    status->ioctl = ioctl;
    status->driverStatus = driverStatus;
    status->win32Error = win32Error;
    status->succeeded = succeeded;
}

} // namespace

// Opens nothing; the device is looked for on the first open or request.
ToolsInterface::ToolsInterface() : m_device(INVALID_HANDLE_VALUE), m_interfaceClass(TOOLS_DRIVER_INTERFACE_CLASS)
{
}

ToolsInterface::~ToolsInterface()
{
    close();
}

const GUID& ToolsInterface::driverInterfaceClass()
{
    return TOOLS_DRIVER_INTERFACE_CLASS;
}

bool ToolsInterface::isOpen() const
{
    // Both null and INVALID_HANDLE_VALUE count as closed; CreateFile reports failure with the
    // latter, not with null.
    return m_device != nullptr && m_device != INVALID_HANDLE_VALUE;
}

PSP_DEVICE_INTERFACE_DETAIL_DATA_A ToolsInterface::findDevicePath(ToolsStatus* status)
{
    // Starts from success with no request code, and each failure below overwrites it. An ioctl of
    // 0 in the status therefore marks a failure that came before any request was sent.
    setStatus(status, 0, 0, 0, true);
    // DIGCF_DEVICEINTERFACE makes the GUID count as an interface class, and DIGCF_PRESENT leaves
    // out devices that are registered but not there now.
    HDEVINFO set = SetupDiGetClassDevsA(&m_interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        setStatus(status, 0, 0, GetLastError(), false);
        return nullptr;
    }
    PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail = nullptr;
    SP_DEVICE_INTERFACE_DATA interfaceData;
    std::memset(&interfaceData, 0, sizeof(interfaceData));
    // SetupDi checks cbSize to learn the structure version and rejects the call if it is not set.
    interfaceData.cbSize = sizeof(interfaceData);
    // Only index 0 is asked for, so the first interface found is used. With none present the call
    // fails and its error goes into the status.
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &m_interfaceClass, 0, &interfaceData)) {
        DWORD required = 0;
        // A size query: with no buffer it is expected to fail while still storing the needed size,
        // so its result is not checked.
        SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &required, nullptr);
        // Never smaller than the fixed part, whatever the size query answered.
        DWORD size = std::max<DWORD>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
        detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(std::calloc(1, size));
        if (detail) {
            // cbSize is the size of the fixed structure, not of the allocation, which also has
            // room for the path that follows.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            if (!SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, size, nullptr, nullptr)) {
                setStatus(status, 0, 0, GetLastError(), false);
                std::free(detail);
                detail = nullptr;
            }
        } else {
            setStatus(status, 0, 0, ERROR_NOT_ENOUGH_MEMORY, false);
        }
    } else {
        setStatus(status, 0, 0, GetLastError(), false);
    }
    // Runs on success and failure alike, after the error codes have been read, since this call
    // could change the last error. The detail record is a separate heap block and outlives the
    // set.
    SetupDiDestroyDeviceInfoList(set);
    return detail;
}

bool ToolsInterface::open(ToolsStatus* status)
{
    // An open device is kept and the status is left untouched, so repeated calls do not leak
    // handles.
    if (isOpen())
        return true;
    PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail = findDevicePath(status);
    if (!detail)
        return false;
    // Sharing for read and write lets other handles to the device exist at the same time. No
    // overlapped flag is given, which fits send's blocking calls without an OVERLAPPED structure.
    HANDLE device = CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    std::free(detail);
    if (device == INVALID_HANDLE_VALUE) {
        setStatus(status, 0, 0, GetLastError(), false);
        return false;
    }
    m_device = device;
    return true;
}

bool ToolsInterface::close()
{
    // Closing a closed device is a success, so the destructor can call this in any state.
    if (!isOpen())
        return true;
    BOOL closed = CloseHandle(m_device);
    // The handle is forgotten even if CloseHandle failed, so it is not closed a second time.
    m_device = INVALID_HANDLE_VALUE;
    return closed != FALSE;
}

bool ToolsInterface::send(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, ToolsStatus* status,
                          uint16_t (*replyStatus)(const void* out))
{
    // Remembers who opened the device: a handle the caller opened stays open after the request,
    // one opened here is closed below.
    bool openedHere = false;
    if (!isOpen()) {
        if (!open(status))
            return false;
        openedHere = true;
    }
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(m_device, code, in, inSize, out, outSize, &returned, nullptr);
    // The error is read at once, before closing the device can replace it.
    DWORD error = ok ? 0 : GetLastError();
    // The reply status is read even when the call failed. Most requests use one buffer for input
    // and output, so the field may then still hold what the caller put in.
    setStatus(status, code, replyStatus(out), error, ok != FALSE);
    if (openedHere)
        close();
    return ok != FALSE;
}

// ---- MSRs ----------------------------------------------------------------------------------------

bool ToolsInterface::readMSR(uint32_t msr, uint32_t driverWord1, uint32_t driverWord2, uint32_t& low,
                             uint32_t& high, ToolsStatus* status)
{
    // The record holds driverWord2 before driverWord1, the reverse of the parameter order. The
    // reply comes back in the same buffer and fills the two zero halves.
    MSRRecord record = {msr, 0, 0, driverWord2, driverWord1};
    bool ok = send(IOCTL_READ_MSR, &record, sizeof(record), &record, sizeof(record), status, noStatus);
    low = ok ? record.low : 0;
    high = ok ? record.high : 0;
    return ok;
}

bool ToolsInterface::writeMSR(uint32_t msr, uint32_t driverWord1, uint32_t driverWord2, uint64_t value,
                              ToolsStatus* status)
{
    // The value is split into halves: 0x0000001234567890 is sent as low 0x34567890 and high
    // 0x00000012.
    MSRRecord record = {msr, uint32_t(value), uint32_t(value >> 32), driverWord2, driverWord1};
    return send(IOCTL_WRITE_MSR, &record, sizeof(record), &record, sizeof(record), status, noStatus);
}

// ---- I/O ports -------------------------------------------------------------------------------------

bool ToolsInterface::readPort32(uint16_t port, uint32_t& value, ToolsStatus* status)
{
    PortRecord record = {port, WIDTH_DWORD, 0};
    bool ok = send(IOCTL_READ_PORT, &record, sizeof(record), &record, sizeof(record), status, noStatus);
    // A failed read leaves the caller's value unchanged, unlike readMSR, which zeroes its outputs.
    if (ok)
        value = record.data;
    return ok;
}

bool ToolsInterface::writePort8(uint16_t port, uint8_t value, ToolsStatus* status)
{
    // The data field is 32 bits wide for each width; the byte is zero-extended and the width tells
    // the driver how much of it counts.
    PortRecord record = {port, WIDTH_BYTE, value};
    return send(IOCTL_WRITE_PORT, &record, sizeof(record), &record, sizeof(record), status, noStatus);
}

bool ToolsInterface::writePort32(uint16_t port, uint32_t value, ToolsStatus* status)
{
    PortRecord record = {port, WIDTH_DWORD, value};
    return send(IOCTL_WRITE_PORT, &record, sizeof(record), &record, sizeof(record), status, noStatus);
}

// ---- physical memory ---------------------------------------------------------------------------------

bool ToolsInterface::readPhysical(uint64_t address, uint16_t length, void* buffer, ToolsStatus* status)
{
    // For a length of 0 the loop does not run, so this is the status the caller gets along with
    // true.
    setStatus(status, 0, 0, 0, true);
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint32_t remaining = length;
    while (remaining > 0) {
        // A length of 600 becomes requests of 256, 256 and 88 bytes at address, address + 256 and
        // address + 512.
        uint16_t count = uint16_t(std::min<uint32_t>(remaining, PHYSICAL_READ_MAX));
        PhysicalReadRecord record;
        std::memset(&record, 0, sizeof(record));
        record.address = address;
        record.count = count;
        // A local status is needed because the driver status decides whether to go on, even when
        // the caller passed no status.
        ToolsStatus local;
        if (!send(IOCTL_READ_PHYSICAL, &record, sizeof(record), &record, sizeof(record), &local, physicalStatus)
            || local.driverStatus != 0) {
            // The caller sees the status of the request that failed. Chunks copied before it stay
            // in the buffer, so after false its contents are incomplete.
            if (status)
                *status = local;
            return false;
        }
        if (status)
            *status = local;
        std::memcpy(destination, record.data, count);
        destination += count;
        remaining -= count;
        // Stepping by the full chunk is right because only the last request can be shorter, and
        // the loop ends after it.
        address += PHYSICAL_READ_MAX;
    }
    return true;
}

bool ToolsInterface::findPattern(uint64_t start, uint32_t searchLength, const void* pattern, uint32_t patternLength,
                                 uint32_t step, uint64_t& match, void* copyBuffer, uint32_t copyLength,
                                 ToolsStatus* status)
{
    // Cleared before any check, so a refused, failed or unmatched search cannot leave an old
    // address behind.
    match = 0;
    if (copyLength > PATTERN_COPY_MAX || (copyLength > 0 && !copyBuffer)) {
        setStatus(status, 0, 0, ERROR_INVALID_PARAMETER, false);
        return false;
    }
    // The record is large; it lives on the heap, not on a worker thread's stack.
    PatternSearchRecord* record = static_cast<PatternSearchRecord*>(std::calloc(1, sizeof(PatternSearchRecord)));
    if (!record) {
        setStatus(status, 0, 0, ERROR_NOT_ENOUGH_MEMORY, false);
        return false;
    }
    // Limits the copy to the record's pattern array. A 300-byte pattern is searched by its first
    // 256 bytes, so a match says nothing about the other 44.
    uint32_t length = std::min(patternLength, PATTERN_MAX);
    record->start = start;
    record->length = searchLength;
    record->step = step;
    record->patternLength = length;
    record->copyLength = copyLength;
    if (pattern)
        std::memcpy(record->pattern, pattern, length);
    bool ok = send(IOCTL_FIND_PATTERN, record, sizeof(*record), record, sizeof(*record), status, patternStatus);
    // Both conditions are needed: a search that ran but found nothing also returns ok, and then
    // the copy buffer is left alone.
    if (ok && record->status == 0) {
        match = record->match;
        if (copyLength > 0)
            std::memcpy(copyBuffer, record->copy, copyLength);
    }
    std::free(record);
    // True means the search ran, not that it matched; callers tell the two apart by match or the
    // driver status.
    return ok;
}

// ---- PCI configuration space -------------------------------------------------------------------------

bool ToolsInterface::readPCI8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value,
                              ToolsStatus* status)
{
    // The 8-bit register number limits this route to offsets 0 to 255; the Ext methods take 16-bit
    // offsets. The two zeros are the status and data the driver fills in.
    PCIRecord record = {bus, device, function, WIDTH_BYTE, reg, 0, 0};
    bool ok = send(IOCTL_READ_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
    // A nonzero driver status leaves value untouched while the method still returns true, so a
    // caller must check driverStatus before using the value.
    if (ok && record.status == 0)
        value = uint8_t(record.data);
    return ok;
}

bool ToolsInterface::readPCI16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t& value,
                               ToolsStatus* status)
{
    PCIRecord record = {bus, device, function, WIDTH_WORD, reg, 0, 0};
    bool ok = send(IOCTL_READ_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
    // The reply is a 32-bit word for each width; a 16-bit read keeps its low half, so 0x12345678
    // would give 0x5678.
    if (ok && record.status == 0)
        value = uint16_t(record.data);
    return ok;
}

bool ToolsInterface::readPCI32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value,
                               ToolsStatus* status)
{
    PCIRecord record = {bus, device, function, WIDTH_DWORD, reg, 0, 0};
    bool ok = send(IOCTL_READ_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
    if (ok && record.status == 0)
        value = record.data;
    return ok;
}

bool ToolsInterface::writePCI8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value,
                               ToolsStatus* status)
{
    PCIRecord record = {bus, device, function, WIDTH_BYTE, reg, 0, value};
    // The result covers only the call. Whether the driver accepted the write shows in
    // driverStatus, which a caller without a ToolsStatus does not see.
    return send(IOCTL_WRITE_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
}

bool ToolsInterface::writePCI16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t value,
                                ToolsStatus* status)
{
    PCIRecord record = {bus, device, function, WIDTH_WORD, reg, 0, value};
    return send(IOCTL_WRITE_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
}

bool ToolsInterface::writePCI32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value,
                                ToolsStatus* status)
{
    PCIRecord record = {bus, device, function, WIDTH_DWORD, reg, 0, value};
    return send(IOCTL_WRITE_PCI, &record, sizeof(record), &record, sizeof(record), status, pciStatus);
}

bool ToolsInterface::readPCIExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                 uint8_t& value, ToolsStatus* status)
{
    // The status byte comes before the offset here, whereas in PCIRecord it comes after, so the
    // initializers of the two records are not interchangeable.
    PCIExtRecord record = {segment, bus, device, function, WIDTH_BYTE, 0, reg, 0};
    bool ok = send(IOCTL_READ_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
    if (ok && record.status == 0)
        value = uint8_t(record.data);
    return ok;
}

bool ToolsInterface::readPCIExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                  uint16_t& value, ToolsStatus* status)
{
    PCIExtRecord record = {segment, bus, device, function, WIDTH_WORD, 0, reg, 0};
    bool ok = send(IOCTL_READ_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
    // The same rule as on the plain PCI route: no value is stored unless both the call and the
    // driver status report success.
    if (ok && record.status == 0)
        value = uint16_t(record.data);
    return ok;
}

bool ToolsInterface::readPCIExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                  uint32_t& value, ToolsStatus* status)
{
    PCIExtRecord record = {segment, bus, device, function, WIDTH_DWORD, 0, reg, 0};
    bool ok = send(IOCTL_READ_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
    if (ok && record.status == 0)
        value = record.data;
    return ok;
}

bool ToolsInterface::writePCIExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                  uint8_t value, ToolsStatus* status)
{
    // The value is zero-extended into the 32-bit data field, and the width byte says how many
    // bytes are meant.
    PCIExtRecord record = {segment, bus, device, function, WIDTH_BYTE, 0, reg, value};
    return send(IOCTL_WRITE_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
}

bool ToolsInterface::writePCIExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                   uint16_t value, ToolsStatus* status)
{
    PCIExtRecord record = {segment, bus, device, function, WIDTH_WORD, 0, reg, value};
    return send(IOCTL_WRITE_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
}

bool ToolsInterface::writePCIExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                                   uint32_t value, ToolsStatus* status)
{
    PCIExtRecord record = {segment, bus, device, function, WIDTH_DWORD, 0, reg, value};
    return send(IOCTL_WRITE_PCI_EXT, &record, sizeof(record), &record, sizeof(record), status, pciExtStatus);
}

// ---- Brix FID/VID, mappings, batches ---------------------------------------------------------------------

bool ToolsInterface::changeBrixFIDVID(uint64_t request, uint32_t& reply, ToolsStatus* status)
{
    // A request of 0x0000000200000001 gives vidWord 1 and control 2. Input and output have
    // different layouts, so this request uses two separate buffers.
    BrixFIDVIDInput input = {uint32_t(request), uint32_t(request >> 32)};
    BrixFIDVIDOutput output = {0, 0};
    bool ok = send(IOCTL_CHANGE_BRIX_FIDVID, &input, sizeof(input), &output, sizeof(output), status, noStatus);
    if (ok)
        reply = output.status;
    return ok;
}

bool ToolsInterface::mapPhysical(uint64_t address, uint32_t length, uint8_t flag, uint64_t& userAddress,
                                 uint64_t& mappingHandle, MappingRecord& mapping, ToolsStatus* status)
{
    // The zeros are the status, mapping handle and user address, which the reply supplies.
    MappingRecord record = {address, length, 0, 0, 0, flag};
    bool ok = send(IOCTL_MAP_PHYSICAL, &record, sizeof(record), &record, sizeof(record), status, mappingStatus);
    // The outputs depend on the call alone; the mapping's own status reaches the caller through
    // driverStatus and in the returned record.
    if (ok) {
        userAddress = record.userAddress;
        mappingHandle = record.mappingHandle;
        mapping = record;
    }
    return ok;
}

bool ToolsInterface::unmapPhysical(const MappingRecord& mapping, ToolsStatus* status)
{
    // Works on a copy because the buffer also receives the reply, and the caller's record is
    // const.
    MappingRecord record = mapping;
    return send(IOCTL_UNMAP_PHYSICAL, &record, sizeof(record), &record, sizeof(record), status, mappingStatus);
}

bool ToolsInterface::executeBatch(void* buffer, uint32_t size, ToolsStatus* status)
{
    // The reply overwrites the caller's buffer in place. No status is taken from it, so
    // driverStatus is 0 and any results inside the batch are for the caller to read.
    return send(IOCTL_EXECUTE_BATCH, buffer, size, buffer, size, status, noStatus);
}
