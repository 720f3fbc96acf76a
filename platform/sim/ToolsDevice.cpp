/*
 * Answers the request codes of the tools driver against the simulated machine. request() checks
 * the code and the buffer sizes, copies the input record and hands the copy and a reply to the
 * handler for the code; a batch skips this and runs in place in the output buffer. Errors travel
 * two ways: a handler that returns false fails the whole request, while others return true and put
 * a status in the reply. Mappings outlive a request: map() enters one in a table under m_mapLock,
 * and unmap() takes it out and writes the changes back.
 */
#include "platform/sim/ToolsDevice.h"

#include "platform/sim/Machine.h"
#include "platform/sim/SimBatch.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr uint32_t WIN_ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t WIN_ERROR_GEN_FAILURE = 31;
constexpr uint32_t WIN_ERROR_INVALID_PARAMETER = 87;

// The limits fit the record sizes: 12 + 256 bytes make the physical record of 268, and 34 + 256 +
// 8192 the pattern record of 8482. Raising a limit without its record would let a handler run past
// the end of the reply.
constexpr uint32_t PHYSICAL_MAX = 256;
constexpr uint32_t PATTERN_MAX = 256;
constexpr uint32_t PATTERN_COPY_MAX = 8192;
constexpr uint32_t MAP_MAX = 1u << 20;
constexpr uint32_t BATCH_HEADER = 6;
constexpr uint16_t EXTENDED_REGISTERS = 0x100;
constexpr uint16_t CONFIG_SPACE_END = 0x1000;

// Byte offsets of the records' fields.
namespace msr { constexpr int NUMBER = 0, LOW = 4, HIGH = 8; }
namespace port { constexpr int NUMBER = 0, WIDTH = 2, DATA = 4; }
namespace phys { constexpr int ADDRESS = 0, COUNT = 8, STATUS = 10, DATA = 12; }
namespace pat {
constexpr int START = 0, MATCH = 8, LENGTH = 16, STEP = 20, PATTERN_LENGTH = 24, COPY_LENGTH = 28,
              STATUS = 32, PATTERN = 34, COPY = 290;
}
namespace pci { constexpr int BUS = 0, DEVICE = 1, FUNCTION = 2, WIDTH = 3, OFFSET = 4, STATUS = 5, DATA = 6; }
namespace pciext {
constexpr int SEGMENT = 0, BUS = 1, DEVICE = 2, FUNCTION = 3, WIDTH = 4, STATUS = 5, OFFSET = 6, DATA = 8;
}
namespace fidvid { constexpr int VID_WORD = 0, CONTROL = 4, REPLY_STATUS = 4; }
namespace mapping { constexpr int ADDRESS = 0, LENGTH = 8, STATUS = 12, HANDLE = 16, USER = 24; }
namespace affinity { constexpr int MASK = 8; }

// Reads little-endian and byte by byte, so a field may sit at an unaligned offset: the bytes 34h
// 12h give 0x1234.
uint64_t get(const uint8_t* p, int offset, int size)
{
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[offset + i];
    return v;
}

// The counterpart of get(): stores the low size bytes of v, lowest first, and drops the rest.
void put(uint8_t* p, int offset, int size, uint64_t v)
{
    for (int i = 0; i < size; ++i, v >>= 8)
        p[offset + i] = uint8_t(v);
}

const uint8_t INTERFACE_CLASS[16] = {0x47, 0x8E, 0x5C, 0x3B, 0x21, 0x9A, 0x6D, 0x4F,
                                     0x8E, 0x14, 0x6C, 0x2A, 0x91, 0x0B, 0x5D, 0x73};

} // namespace

ToolsDevice::ToolsDevice(Machine& machine) : m_machine(machine)
{
}

ToolsDevice::~ToolsDevice()
{
    // Mappings still open here are only freed; what was changed through them is not written to the
    // machine.
    for (auto& m : m_mappings)
        delete[] m.second.user;
}

const uint8_t* ToolsDevice::interfaceClassBytes()
{
    return INTERFACE_CLASS;
}

QString ToolsDevice::devicePath(int index)
{
    // The index is padded with zeros to four digits, so 3 becomes 0003.
    return QString("\\\\?\\ROOT#SYSTEM#%1#{3b5c8e47-9a21-4f6d-8e14-6c2a910b5d73}")
        .arg(index, 4, 10, QChar('0'));
}

int ToolsDevice::liveMappings() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return int(m_mappings.size());
}

bool ToolsDevice::request(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                          uint32_t outLength, uint32_t& returned, uint32_t* error)
{
    // Set before any check, so that every failing path reports zero bytes.
    returned = 0;
    auto fail = [&](uint32_t e) {
        if (error)
            *error = e;
        return false;
    };
    if (code == TOOLS_IOCTL_BATCH) {
        // A batch has no fixed size: it needs at least its 6-byte header, and an output buffer
        // that can hold the whole input, since the results replace the batch in place.
        if (!in || !out || inLength < BATCH_HEADER || outLength < inLength)
            return fail(WIN_ERROR_INVALID_PARAMETER);
        // The caller may pass one buffer for both directions or two that overlap, hence memmove.
        // From here on the output buffer is changed even if the batch fails.
        if (in != out)
            std::memmove(out, in, inLength);
        if (!executeBatch(m_machine, m_machine.currentCpu(), out, inLength))
            return fail(WIN_ERROR_GEN_FAILURE);
        returned = inLength;
        return true;
    }

    // For these codes the sizes depend on the code alone. This first switch also rejects unknown
    // codes, so the second one needs no default.
    uint32_t inSize = 0, outSize = 0;
    switch (code) {
    case TOOLS_IOCTL_READ_MSR:
    case TOOLS_IOCTL_WRITE_MSR: inSize = outSize = TOOLS_MSR_RECORD; break;
    case TOOLS_IOCTL_READ_PORT:
    case TOOLS_IOCTL_WRITE_PORT: inSize = outSize = TOOLS_PORT_RECORD; break;
    case TOOLS_IOCTL_READ_PHYSICAL: inSize = outSize = TOOLS_PHYSICAL_RECORD; break;
    case TOOLS_IOCTL_FIND_PATTERN: inSize = outSize = TOOLS_PATTERN_RECORD; break;
    case TOOLS_IOCTL_READ_PCI:
    case TOOLS_IOCTL_WRITE_PCI: inSize = outSize = TOOLS_PCI_RECORD; break;
    case TOOLS_IOCTL_READ_PCI_EXT:
    case TOOLS_IOCTL_WRITE_PCI_EXT: inSize = outSize = TOOLS_PCI_EXT_RECORD; break;
    case TOOLS_IOCTL_BRIX_FIDVID: inSize = outSize = TOOLS_FIDVID_RECORD; break;
    case TOOLS_IOCTL_MAP_PHYSICAL:
    case TOOLS_IOCTL_UNMAP_PHYSICAL: inSize = outSize = TOOLS_MAP_RECORD; break;
    case TOOLS_IOCTL_SET_AFFINITY: inSize = outSize = TOOLS_AFFINITY_RECORD; break;
    default: return fail(WIN_ERROR_INVALID_FUNCTION);
    }
    // Longer buffers are accepted; only the size of the record is read and returned.
    if (!in || !out || inLength < inSize || outLength < outSize)
        return fail(WIN_ERROR_INVALID_PARAMETER);

    // As with buffered I/O: the driver works on a copy of the input that becomes the output.
    std::vector<uint8_t> record(in, in + inSize);
    // The reply starts as the input, so fields that a handler does not set come back as they were
    // sent. The caller's buffer stays untouched unless the handler succeeds.
    std::vector<uint8_t> reply(record);
    bool ok = false;
    switch (code) {
    case TOOLS_IOCTL_READ_MSR: ok = msr(false, record.data(), reply.data()); break;
    case TOOLS_IOCTL_WRITE_MSR: ok = msr(true, record.data(), reply.data()); break;
    case TOOLS_IOCTL_READ_PORT: ok = port(false, record.data(), reply.data()); break;
    case TOOLS_IOCTL_WRITE_PORT: ok = port(true, record.data(), reply.data()); break;
    case TOOLS_IOCTL_READ_PHYSICAL: ok = physical(record.data(), reply.data()); break;
    case TOOLS_IOCTL_FIND_PATTERN: ok = pattern(record.data(), reply.data()); break;
    case TOOLS_IOCTL_READ_PCI: ok = pci(false, record.data(), reply.data()); break;
    case TOOLS_IOCTL_WRITE_PCI: ok = pci(true, record.data(), reply.data()); break;
    case TOOLS_IOCTL_READ_PCI_EXT: ok = pciExt(false, record.data(), reply.data()); break;
    case TOOLS_IOCTL_WRITE_PCI_EXT: ok = pciExt(true, record.data(), reply.data()); break;
    case TOOLS_IOCTL_BRIX_FIDVID:
        // This reply does not echo its input: without the clearing, the VID word would come back
        // in the first four bytes, as the handler sets only the status.
        std::fill(reply.begin(), reply.end(), 0);
        ok = fidvid(record.data(), reply.data());
        break;
    case TOOLS_IOCTL_MAP_PHYSICAL: ok = map(record.data(), reply.data()); break;
    case TOOLS_IOCTL_UNMAP_PHYSICAL: ok = unmap(record.data(), reply.data()); break;
    case TOOLS_IOCTL_SET_AFFINITY:
        // A result of 0 from setThreadMask counts as failure. On success the record goes back
        // unchanged.
        ok = m_machine.setThreadMask(get(record.data(), affinity::MASK, 8)) != 0;
        break;
    }
    if (!ok)
        return fail(WIN_ERROR_GEN_FAILURE);
    std::memcpy(out, reply.data(), outSize);
    returned = outSize;
    if (error)
        *error = 0;
    return true;
}

// The 64-bit value travels as two dwords, low half first. The record has no status field in use
// here, so a refused access fails the whole request.
bool ToolsDevice::msr(bool write, const uint8_t* in, uint8_t* out)
{
    int cpu = m_machine.currentCpu();
    uint32_t number = uint32_t(get(in, msr::NUMBER, 4));
    if (write) {
        uint64_t value = get(in, msr::LOW, 4) | (get(in, msr::HIGH, 4) << 32);
        return m_machine.writeMsr(cpu, number, value);
    }
    uint64_t value = 0;
    if (!m_machine.readMsr(cpu, number, value))
        return false;
    put(out, msr::LOW, 4, value & 0xFFFFFFFFu);
    put(out, msr::HIGH, 4, value >> 32);
    return true;
}

bool ToolsDevice::port(bool write, const uint8_t* in, uint8_t* out)
{
    int cpu = m_machine.currentCpu();
    uint16_t number = uint16_t(get(in, port::NUMBER, 2));
    int width = int(get(in, port::WIDTH, 2));
    // Other widths fail the request before the machine sees an access.
    if (width != 1 && width != 2 && width != 4)
        return false;
    if (write)
        return m_machine.writePort(cpu, number, width, uint32_t(get(in, port::DATA, 4)));
    uint32_t value = 0;
    if (!m_machine.readPort(cpu, number, width, value))
        return false;
    // All four data bytes are written whatever the width, so a narrow read leaves nothing of the
    // input in the field.
    put(out, port::DATA, 4, value);
    return true;
}

bool ToolsDevice::physical(const uint8_t* in, uint8_t* out)
{
    uint64_t address = get(in, phys::ADDRESS, 8);
    uint32_t count = uint32_t(get(in, phys::COUNT, 2));
    // The count is checked first because the machine reads straight into the reply, which has room
    // for 256 bytes of data. A bad count or a failed read shows up in the status only; the request
    // itself succeeds.
    bool ok = count >= 1 && count <= PHYSICAL_MAX
        && m_machine.readPhysical(address, out + phys::DATA, count);
    put(out, phys::STATUS, 2, ok ? 0 : TOOLS_STATUS_FAILED);
    return true;
}

bool ToolsDevice::pattern(const uint8_t* in, uint8_t* out)
{
    uint64_t start = get(in, pat::START, 8);
    uint32_t length = uint32_t(get(in, pat::LENGTH, 4));
    uint32_t step = uint32_t(get(in, pat::STEP, 4));
    uint32_t patternLength = uint32_t(get(in, pat::PATTERN_LENGTH, 4));
    uint32_t copyLength = uint32_t(get(in, pat::COPY_LENGTH, 4));
    uint64_t match = 0;
    uint32_t status = TOOLS_STATUS_NOT_FOUND;
    // The lengths are checked before the search and the copy use them, and a step of 0 is refused.
    // These cases answer FAILED, while a search without a hit keeps NOT_FOUND.
    if (patternLength < 1 || patternLength > PATTERN_MAX || copyLength > PATTERN_COPY_MAX || step == 0) {
        status = TOOLS_STATUS_FAILED;
    } else if (m_machine.findPattern(start, length, in + pat::PATTERN, patternLength, step, match)) {
        status = m_machine.readPhysical(match, out + pat::COPY, copyLength) ? 0 : TOOLS_STATUS_FAILED;
        // The address of the match is reported even when copying the bytes found there fails.
        put(out, pat::MATCH, 8, match);
    }
    put(out, pat::STATUS, 2, status);
    return true;
}

bool ToolsDevice::pci(bool write, const uint8_t* in, uint8_t* out)
{
    int cpu = m_machine.currentCpu();
    int bus = in[pci::BUS], device = in[pci::DEVICE], function = in[pci::FUNCTION];
    int width = in[pci::WIDTH];
    // The offset is a single byte in this record, so it reaches only registers 00h to FFh;
    // pciExt() has a two-byte offset for the rest.
    uint16_t offset = in[pci::OFFSET];
    bool ok;
    if (write) {
        ok = m_machine.writePci(bus, device, function, offset, width, uint32_t(get(in, pci::DATA, 4)), cpu);
    } else {
        uint32_t value = 0;
        ok = m_machine.readPci(bus, device, function, offset, width, value, cpu);
        if (ok)
            put(out, pci::DATA, 4, value);
    }
    out[pci::STATUS] = ok ? 0 : TOOLS_STATUS_FAILED;
    return true;
}

bool ToolsDevice::pciExt(bool write, const uint8_t* in, uint8_t* out)
{
    int cpu = m_machine.currentCpu();
    int bus = in[pciext::BUS], device = in[pciext::DEVICE], function = in[pciext::FUNCTION];
    int width = in[pciext::WIDTH];
    uint16_t offset = uint16_t(get(in, pciext::OFFSET, 2));
    // Only segment 0 exists, and offsets from 100h up need a profile with an extended route.
    // Without one, 1E0h is answered with a failed status while 64h still goes through.
    bool reachable = in[pciext::SEGMENT] == 0 && offset < CONFIG_SPACE_END
        && (offset < EXTENDED_REGISTERS || m_machine.profile().route != ExtendedRoute::None);
    bool ok = false;
    if (reachable && write) {
        ok = m_machine.writePci(bus, device, function, offset, width, uint32_t(get(in, pciext::DATA, 4)), cpu);
    } else if (reachable) {
        uint32_t value = 0;
        ok = m_machine.readPci(bus, device, function, offset, width, value, cpu);
        if (ok)
            put(out, pciext::DATA, 4, value);
    }
    out[pciext::STATUS] = ok ? 0 : TOOLS_STATUS_FAILED;
    return true;
}

bool ToolsDevice::fidvid(const uint8_t* in, uint8_t* out)
{
    int cpu = m_machine.currentCpu();
    uint32_t vidWord = uint32_t(get(in, fidvid::VID_WORD, 4));
    uint32_t control = uint32_t(get(in, fidvid::CONTROL, 4));
    uint32_t status = 0;
    bool ok;
    {
        // The model is called directly here, so this method takes the CPU's lock itself. The inner
        // block releases it before the trace entry is recorded.
        std::unique_lock<FairMutex> guard = m_machine.lockCpu(cpu);
        ok = m_machine.model().changeFidVid(m_machine, cpu, vidWord, control, status);
    }
    TraceEntry e;
    e.thread = Machine::threadNumber();
    e.cpu = cpu;
    e.space = Space::Ioctl;
    e.reg = TOOLS_IOCTL_BRIX_FIDVID;
    // One trace entry holds both dwords, the control in the upper half and the VID word in the
    // lower; failed changes are recorded too.
    e.value = (uint64_t(control) << 32) | vidWord;
    e.write = true;
    e.ok = ok;
    m_machine.record(e);
    // The status takes the place that the control had in the input, at offset 4.
    if (ok)
        put(out, fidvid::REPLY_STATUS, 4, status);
    return ok;
}

// Keeps two copies of the range: the user buffer, which the process may change, and the snapshot,
// against which unmap() finds the changes.
bool ToolsDevice::map(const uint8_t* in, uint8_t* out)
{
    uint64_t address = get(in, mapping::ADDRESS, 8);
    uint32_t length = uint32_t(get(in, mapping::LENGTH, 4));
    Mapping m;
    m.physical = address;
    m.length = length;
    // The length is checked before anything is allocated, as it comes straight from the record. An
    // empty or oversized range gets a failed status.
    bool ok = length >= 1 && length <= MAP_MAX;
    if (ok) {
        m.snapshot.resize(length);
        ok = m_machine.readPhysical(address, m.snapshot.data(), length);
    }
    if (!ok) {
        put(out, mapping::STATUS, 4, TOOLS_STATUS_FAILED);
        return true;
    }
    m.user = new uint8_t[length];
    std::memcpy(m.user, m.snapshot.data(), length);
    uint64_t handle;
    {
        std::lock_guard<std::mutex> guard(m_mapLock);
        // Handles count up from 1 and are not used again after an unmap, so an old handle cannot
        // name a newer mapping.
        handle = m_nextMapping++;
        m_mappings[handle] = std::move(m);
        put(out, mapping::USER, 8, uint64_t(reinterpret_cast<uintptr_t>(m_mappings[handle].user)));
    }
    put(out, mapping::STATUS, 4, 0);
    put(out, mapping::HANDLE, 8, handle);
    return true;
}

bool ToolsDevice::unmap(const uint8_t* in, uint8_t* out)
{
    uint64_t handle = get(in, mapping::HANDLE, 8);
    uint64_t user = get(in, mapping::USER, 8);
    Mapping m;
    {
        std::lock_guard<std::mutex> guard(m_mapLock);
        auto it = m_mappings.find(handle);
        // Handle and user address must both belong to the same mapping; otherwise the table stays
        // as it is.
        if (it == m_mappings.end() || uint64_t(reinterpret_cast<uintptr_t>(it->second.user)) != user) {
            put(out, mapping::STATUS, 4, TOOLS_STATUS_FAILED);
            return true;
        }
        // Taking the entry out under the lock makes this call the sole owner of the buffer: a
        // second unmap of the same handle finds nothing. The slower write-back then runs without
        // the lock.
        m = std::move(it->second);
        m_mappings.erase(it);
    }
    // What the process changed through the mapping reaches the hardware, dword by dword.
    bool ok = true;
    for (uint32_t at = 0; at < m.length; at += 4) {
        // The last piece may be shorter: a length of 10 is compared as 4, 4 and 2 bytes.
        uint32_t n = std::min<uint32_t>(4, m.length - at);
        // Unchanged pieces cause no write at all. The write stands before "&& ok" so that one
        // failure does not keep the later pieces from being written.
        if (std::memcmp(m.user + at, m.snapshot.data() + at, n) != 0)
            ok = m_machine.writePhysical(m.physical + at, m.user + at, n) && ok;
    }
    // The mapping is gone even when a write failed, so the caller cannot retry with the same
    // handle.
    delete[] m.user;
    put(out, mapping::STATUS, 4, ok ? 0 : TOOLS_STATUS_FAILED);
    return true;
}

} // namespace sim
