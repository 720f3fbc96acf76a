#ifndef PLATFORM_SIM_TOOLSDEVICE_H
#define PLATFORM_SIM_TOOLSDEVICE_H

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace sim {

class Machine;

// Request codes of the tools driver (device type FFF0h, buffered, any access).
constexpr uint32_t TOOLS_IOCTL_READ_MSR = 0xFFF02804u;
constexpr uint32_t TOOLS_IOCTL_WRITE_MSR = 0xFFF02808u;
constexpr uint32_t TOOLS_IOCTL_READ_PORT = 0xFFF02814u;
constexpr uint32_t TOOLS_IOCTL_WRITE_PORT = 0xFFF02818u;
constexpr uint32_t TOOLS_IOCTL_READ_PHYSICAL = 0xFFF0281Cu;
constexpr uint32_t TOOLS_IOCTL_FIND_PATTERN = 0xFFF02824u;
constexpr uint32_t TOOLS_IOCTL_READ_PCI = 0xFFF0282Cu;
constexpr uint32_t TOOLS_IOCTL_WRITE_PCI = 0xFFF02830u;
constexpr uint32_t TOOLS_IOCTL_BRIX_FIDVID = 0xFFF0285Cu;
constexpr uint32_t TOOLS_IOCTL_READ_PCI_EXT = 0xFFF02890u;
constexpr uint32_t TOOLS_IOCTL_WRITE_PCI_EXT = 0xFFF02894u;
constexpr uint32_t TOOLS_IOCTL_MAP_PHYSICAL = 0xFFF028A4u;
constexpr uint32_t TOOLS_IOCTL_UNMAP_PHYSICAL = 0xFFF028A8u;
constexpr uint32_t TOOLS_IOCTL_SET_AFFINITY = 0xFFF028BCu;
constexpr uint32_t TOOLS_IOCTL_BATCH = 0xFFF028C0u;

// Record sizes of the tools driver's protocol.
constexpr uint32_t TOOLS_MSR_RECORD = 20;
constexpr uint32_t TOOLS_PORT_RECORD = 8;
constexpr uint32_t TOOLS_PHYSICAL_RECORD = 268;
constexpr uint32_t TOOLS_PATTERN_RECORD = 8482;
constexpr uint32_t TOOLS_PCI_RECORD = 10;
constexpr uint32_t TOOLS_PCI_EXT_RECORD = 12;
constexpr uint32_t TOOLS_FIDVID_RECORD = 8;
constexpr uint32_t TOOLS_MAP_RECORD = 33;
constexpr uint32_t TOOLS_AFFINITY_RECORD = 16;

// The pseudo-handle by which a thread names itself (GetCurrentThread answers it); an
// affinity record may move only the calling thread.
constexpr uint64_t CURRENT_THREAD_PSEUDO_HANDLE = ~uint64_t(1);

// Nonzero status values the simulated driver answers with.
constexpr uint32_t TOOLS_STATUS_FAILED = 1;
constexpr uint32_t TOOLS_STATUS_NOT_FOUND = 2;

// The tools driver's device: decodes each request record byte for byte, executes it on the
// calling thread's CPU and writes the reply into the output buffer.
class ToolsDevice
{
public:
    explicit ToolsDevice(Machine& machine);
    ~ToolsDevice();

    // Interface class under which the driver registers its device.
    static const uint8_t* interfaceClassBytes(); // 16 bytes, GUID in memory order
    static QString devicePath(int index);

    // One request. Returns false (the DeviceIoControl fails) for unknown codes, wrong buffer
    // sizes and injected request faults; *error receives the Windows error code then.
    bool request(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                 uint32_t outLength, uint32_t& returned, uint32_t* error);

    int liveMappings() const;

private:
    bool msr(bool write, const uint8_t* in, uint8_t* out);
    bool port(bool write, const uint8_t* in, uint8_t* out);
    bool physical(const uint8_t* in, uint8_t* out);
    bool pattern(const uint8_t* in, uint8_t* out);
    bool pci(bool write, const uint8_t* in, uint8_t* out);
    bool pciExt(bool write, const uint8_t* in, uint8_t* out);
    bool fidvid(const uint8_t* in, uint8_t* out);
    bool map(const uint8_t* in, uint8_t* out);
    bool unmap(const uint8_t* in, uint8_t* out);

    struct Mapping
    {
        uint64_t physical = 0;
        uint32_t length = 0;
        std::vector<uint8_t> snapshot;
        uint8_t* user = nullptr;
    };

    Machine& m_machine;
    mutable std::mutex m_mapLock;
    std::map<uint64_t, Mapping> m_mappings;
    uint64_t m_nextMapping = 1;
};

} // namespace sim

#endif
