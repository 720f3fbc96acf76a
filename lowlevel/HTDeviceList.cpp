/*
 * Finds the active HyperTransport links of the PCI functions that the scanner reports, working
 * from the constructor. For each function it walks the capability list, tests the one or two links
 * of a HyperTransport capability and records the active ones. Functions left without a link are
 * dropped; the others keep the scanner's order.
 */
#include "lowlevel/HTDeviceList.h"

#include "lowlevel/PCI.h"
#include "lowlevel/PciDeviceScanner.h"

#include <bitset>

namespace {

constexpr unsigned CAPABILITY_TYPE_SHIFT = 29;
constexpr uint32_t CAPABILITY_TYPE_SLAVE = 0;  // slave/primary interface: two links
constexpr uint32_t CAPABILITY_TYPE_HOST = 1;   // host/secondary interface: one link
constexpr unsigned NEXT_POINTER_SHIFT = 8;
constexpr uint8_t LINK0_CONTROL = 0x04;
constexpr uint8_t LINK1_CONTROL = 0x08;
constexpr uint8_t LINK1_REGISTERS = 0x04;
// Link control bits 4 (link failure), 6 (end of chain) and 7 (transmitter off).
constexpr uint32_t LINK_INACTIVE_MASK = 0xD0;
// The walk later reads up to offset 1Ch of a capability; one that does not fit in the
// 256-byte configuration space is malformed.
constexpr unsigned CAPABILITY_SPAN = 0x1C;
constexpr unsigned CONFIG_SPACE_SIZE = 0x100;

}  // namespace

HTDeviceList::HTDeviceList(PCI* pci, PciDeviceScanner* scanner)
    : m_pci(pci), m_scanner(scanner)
{
    // Without a scanner from the caller the list makes and owns one; either way m_scanner must be
    // set before build() iterates it.
    if (!m_scanner) {
        m_ownedScanner.reset(new PciDeviceScanner(pci));
        m_scanner = m_ownedScanner.get();
    }
    build();
}

HTDeviceList::~HTDeviceList() = default;

void HTDeviceList::build()
{
    for (const auto& entry : m_scanner->devices()) {
        const PciDeviceRecord& record = entry.second;
        std::unique_ptr<HTDevice> device(new HTDevice);
        device->bus = record.bus;
        device->device = record.device;
        device->function = record.function;
        device->deviceId = record.deviceId;
        device->vendorId = record.vendorId;
        walkCapabilities(*device);
        if (device->links.empty())
            continue;
        // The address stays valid after the move below, which transfers ownership without
        // relocating the heap record.
        for (HTLink& link : device->links)
            link.device = device.get();
        m_devices.push_back(std::move(device));
    }
}

void HTDeviceList::walkCapabilities(HTDevice& device)
{
    uint8_t pointer = 0;
    if (!m_pci->read8(device.bus, device.device, device.function, PCI_CAPABILITIES_POINTER,
                      pointer))
        return;
    // The pointers come from the device; a list that loops is cut at the first repeat.
    std::bitset<CONFIG_SPACE_SIZE> visited;
    for (int step = 0; pointer != 0 && step < MAX_CAPABILITIES && !visited[pointer]; ++step) {
        visited[pointer] = true;
        uint32_t header = 0;
        // A failed read ends the walk but keeps the links already found.
        if (!m_pci->read32(device.bus, device.device, device.function, pointer, header))
            return;
        // A capability at E0h passes (E0h + 1Ch = FCh); one at E4h reaches 100h and is skipped,
        // though the walk goes on.
        if ((header & 0xFF) == CAPABILITY_ID_HYPERTRANSPORT
            && pointer + CAPABILITY_SPAN < CONFIG_SPACE_SIZE)
            addCapabilityLinks(device, pointer, header);
        // The cast keeps only bits [15:8]: header 20005408h leads to 54h, and a zero ends the
        // list.
        pointer = static_cast<uint8_t>(header >> NEXT_POINTER_SHIFT);
    }
}

void HTDeviceList::addCapabilityLinks(HTDevice& device, uint8_t pointer, uint32_t header)
{
    // Bits [31:29] tell the two link interfaces apart; other HyperTransport capability types add
    // no links.
    const uint32_t type = header >> CAPABILITY_TYPE_SHIFT;
    if (type != CAPABILITY_TYPE_SLAVE && type != CAPABILITY_TYPE_HOST)
        return;
    const bool slave = type == CAPABILITY_TYPE_SLAVE;
    if (linkActive(device, static_cast<uint8_t>(pointer + LINK0_CONTROL))) {
        HTLink link;
        link.capabilityOffset = pointer;
        link.linkRegisterOffset = pointer;
        link.slave = slave;
        device.links.push_back(link);
    }
    if (slave && linkActive(device, static_cast<uint8_t>(pointer + LINK1_CONTROL))) {
        HTLink link;
        link.capabilityOffset = pointer;
        // Link 1's registers lie 4 bytes after link 0's, so shifting the base lets one set of
        // offsets serve both links.
        link.linkRegisterOffset = static_cast<uint8_t>(pointer + LINK1_REGISTERS);
        link.slave = true;
        device.links.push_back(link);
    }
}

bool HTDeviceList::linkActive(const HTDevice& device, uint8_t controlRegister)
{
    uint32_t control = 0;
    if (!m_pci->read32(device.bus, device.device, device.function, controlRegister, control))
        return false;  // an unreadable link is not counted as active
    // One set bit of the mask is enough to reject: control 20h is active, 40h is not.
    return (control & LINK_INACTIVE_MASK) == 0;
}
