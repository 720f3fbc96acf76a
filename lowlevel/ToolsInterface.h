#ifndef LOWLEVEL_TOOLSINTERFACE_H
#define LOWLEVEL_TOOLSINTERFACE_H

#include "lowlevel/ToolsStatus.h"
#include "platform/win32/Win32.h"

#include <cstdint>

// Client of the processor maker's tools driver: finds its device interface, opens it and sends
// every request as one DeviceIoControl call on a fixed-layout record. It neither logs nor
// throws; it reports through its results and an optional ToolsStatus.
//
// Judging a reply: a request has done its work when the call returned true and, for a request
// whose reply has a status field (physical read, pattern search, PCI, mapping), that status
// (ToolsStatus::driverStatus) is 0. For the pattern search a nonzero status means no match.
class ToolsInterface
{
public:
    // Request codes (CTL_CODE(FFF0h, 800h + n, METHOD_BUFFERED, FILE_ANY_ACCESS)).
    static const DWORD IOCTL_READ_MSR = 0xFFF02804u;
    static const DWORD IOCTL_WRITE_MSR = 0xFFF02808u;
    static const DWORD IOCTL_READ_PORT = 0xFFF02814u;
    static const DWORD IOCTL_WRITE_PORT = 0xFFF02818u;
    static const DWORD IOCTL_READ_PHYSICAL = 0xFFF0281Cu;
    static const DWORD IOCTL_FIND_PATTERN = 0xFFF02824u;
    static const DWORD IOCTL_READ_PCI = 0xFFF0282Cu;
    static const DWORD IOCTL_WRITE_PCI = 0xFFF02830u;
    static const DWORD IOCTL_CHANGE_BRIX_FIDVID = 0xFFF0285Cu;
    static const DWORD IOCTL_READ_PCI_EXT = 0xFFF02890u;
    static const DWORD IOCTL_WRITE_PCI_EXT = 0xFFF02894u;
    static const DWORD IOCTL_MAP_PHYSICAL = 0xFFF028A4u;
    static const DWORD IOCTL_UNMAP_PHYSICAL = 0xFFF028A8u;
    static const DWORD IOCTL_SET_AFFINITY = 0xFFF028BCu;
    static const DWORD IOCTL_EXECUTE_BATCH = 0xFFF028C0u;

    static constexpr uint32_t PHYSICAL_READ_MAX = 256;   // bytes per physical-read request
    static constexpr uint32_t PATTERN_MAX = 256;         // pattern bytes per search
    static const uint32_t PATTERN_COPY_MAX = 8192;   // bytes copied from the match

#pragma pack(push, 1)
    // Request records, little-endian and packed, as the driver lays them out.
    struct MSRRecord // 0xFFF02804, 0xFFF02808
    {
        uint32_t msr;
        uint32_t low;
        uint32_t high;
        uint32_t driverWord2;
        uint32_t driverWord1;
    };
    struct PortRecord // 0xFFF02814, 0xFFF02818
    {
        uint16_t port;
        uint16_t width;
        uint32_t data;
    };
    struct PhysicalReadRecord // 0xFFF0281C
    {
        uint64_t address;
        uint16_t count;
        uint16_t status;
        uint8_t data[256];
    };
    struct PatternSearchRecord // 0xFFF02824
    {
        uint64_t start;
        uint64_t match;
        uint32_t length;
        uint32_t step;
        uint32_t patternLength;
        uint32_t copyLength;
        uint16_t status;
        uint8_t pattern[256];
        uint8_t copy[8192];
    };
    struct PCIRecord // 0xFFF0282C, 0xFFF02830
    {
        uint8_t bus;
        uint8_t device;
        uint8_t function;
        uint8_t width;
        uint8_t offset;
        uint8_t status;
        uint32_t data;
    };
    struct PCIExtRecord // 0xFFF02890, 0xFFF02894
    {
        uint8_t segment;
        uint8_t bus;
        uint8_t device;
        uint8_t function;
        uint8_t width;
        uint8_t status;
        uint16_t offset;
        uint32_t data;
    };
    struct BrixFIDVIDInput // 0xFFF0285C input
    {
        uint32_t vidWord;
        uint32_t control;
    };
    struct BrixFIDVIDOutput // 0xFFF0285C output
    {
        uint32_t ignored;
        uint32_t status;
    };
    struct MappingRecord // 0xFFF028A4, 0xFFF028A8
    {
        uint64_t address;
        uint32_t length;
        uint32_t status;
        uint64_t mappingHandle;
        uint64_t userAddress;
        uint8_t flag;
    };
#pragma pack(pop)

    ToolsInterface();
    virtual ~ToolsInterface();

    bool isOpen() const;
    bool open(ToolsStatus* status = nullptr);
    bool close();

    // On failure both halves are 0.
    bool readMSR(uint32_t msr, uint32_t driverWord1, uint32_t driverWord2, uint32_t& low,
                 uint32_t& high, ToolsStatus* status = nullptr);
    bool writeMSR(uint32_t msr, uint32_t driverWord1, uint32_t driverWord2, uint64_t value,
                  ToolsStatus* status = nullptr);

    // Reads store the value only on success.
    bool readPort32(uint16_t port, uint32_t& value, ToolsStatus* status = nullptr);
    bool writePort8(uint16_t port, uint8_t value, ToolsStatus* status = nullptr);
    bool writePort32(uint16_t port, uint32_t value, ToolsStatus* status = nullptr);

    // Requests of at most 256 bytes; stops at the first failed request or nonzero status.
    bool readPhysical(uint64_t address, uint16_t length, void* buffer, ToolsStatus* status = nullptr);
    // One search; the pattern is cut to 256 bytes; a copy length above 8192 is refused
    // (nothing is sent, win32Error ERROR_INVALID_PARAMETER). match is 0 unless a match was found.
    // Returns whether the request succeeded; driverStatus 0 means a match.
    bool findPattern(uint64_t start, uint32_t searchLength, const void* pattern, uint32_t patternLength,
                     uint32_t step, uint64_t& match, void* copyBuffer, uint32_t copyLength,
                     ToolsStatus* status = nullptr);

    // PCI reads store the value only when the request succeeded with status 0, so a failed
    // read never hands out a value.
    bool readPCI8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value,
                  ToolsStatus* status = nullptr);
    bool readPCI16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t& value,
                   ToolsStatus* status = nullptr);
    bool readPCI32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value,
                   ToolsStatus* status = nullptr);
    bool writePCI8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value,
                   ToolsStatus* status = nullptr);
    bool writePCI16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint16_t value,
                    ToolsStatus* status = nullptr);
    bool writePCI32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value,
                    ToolsStatus* status = nullptr);

    bool readPCIExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                     uint8_t& value, ToolsStatus* status = nullptr);
    bool readPCIExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                      uint16_t& value, ToolsStatus* status = nullptr);
    bool readPCIExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                      uint32_t& value, ToolsStatus* status = nullptr);
    bool writePCIExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                      uint8_t value, ToolsStatus* status = nullptr);
    bool writePCIExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                       uint16_t value, ToolsStatus* status = nullptr);
    bool writePCIExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                       uint32_t value, ToolsStatus* status = nullptr);

    // request: VID word in the low, control word in the high 32 bits; reply: the FID/VID
    // status word (stored only on success).
    bool changeBrixFIDVID(uint64_t request, uint32_t& reply, ToolsStatus* status = nullptr);

    // The outputs (and the record to unmap with) are stored only on success.
    bool mapPhysical(uint64_t address, uint32_t length, uint8_t flag, uint64_t& userAddress,
                     uint64_t& mappingHandle, MappingRecord& record, ToolsStatus* status = nullptr);
    // Sends the record that mapPhysical returned, unchanged.
    bool unmapPhysical(const MappingRecord& record, ToolsStatus* status = nullptr);

    // The batch buffer (header, descriptors, records) is input and output of `size` bytes.
    bool executeBatch(void* buffer, uint32_t size, ToolsStatus* status = nullptr);

    // Interface class GUID under which the tools driver registers its device.
    static const GUID& driverInterfaceClass();

private:
    ToolsInterface(const ToolsInterface&) = delete;
    ToolsInterface& operator=(const ToolsInterface&) = delete;

    // The detail record of the first present device interface (free with std::free), or null.
    PSP_DEVICE_INTERFACE_DETAIL_DATA_A findDevicePath(ToolsStatus* status);
    bool send(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, ToolsStatus* status,
              uint16_t (*replyStatus)(const void* out));

    HANDLE m_device;
    GUID m_interfaceClass;
};

#endif
