/*
 * Checks the driver client from both ends: the request code and the exact bytes it sends, as
 * logged by a simulated machine, and the values and status it hands back. The first fixture opens
 * the client and clears the log before each test, so that the log holds just the test's own
 * requests. The second leaves the client closed, to test opening, closing and a device that is
 * absent. Failure has two levels throughout: a request can fail outright, or it can succeed while
 * the driver reports a nonzero status.
 */
#include "lowlevel/ToolsInterface.h"

#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"
#include "platform/win32/HandleTable.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

const uint32_t MSR_C001_0015 = 0xC0010015;
const uint32_t MSR_C001_0065 = 0xC0010065;
const uint32_t MSR_C001_0066 = 0xC0010066;
const uint8_t NB_DEVICE = 0x18;
const uint8_t F3 = 3;
const uint8_t F4 = 4;
const uint8_t D18F3xDC = 0xDC;
const uint16_t D18F4x15C = 0x15C;
const uint16_t PORT_CF8 = 0xCF8;
const uint16_t PORT_80 = 0x80;
// The first 256 bytes end exactly at the boundary, as 0xE0F00 + 256 = 0xE1000, so a second request
// of 44 bytes starts on the next page.
const uint64_t MEMORY_A = 0x000E0F00; // a 300-byte read crosses a page

// Little-endian bytes of a sequence of (value, size) fields.
QByteArray fields(std::initializer_list<std::pair<uint64_t, int>> list)
{
    // Building the expected records byte by byte avoids any dependence on structure padding.
    // {0xCF8, 2} followed by {4, 2} gives F8 0C 04 00.
    QByteArray bytes;
    for (const auto& f : list)
        for (int i = 0; i < f.second; ++i)
            bytes.append(char((f.first >> (8 * i)) & 0xFF));
    return bytes;
}

// Test data in which neighbouring bytes differ: pattern(3, 3) is 03 0A 11. Since 7 is odd, a byte
// value comes back only after 256 positions.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

class ToolsInterfaceTest : public ::testing::Test
{
protected:
    ToolsInterfaceTest() : machine(QString("vesk")) {}

    void SetUp() override
    {
        ASSERT_TRUE(tools.open());
        // Must come after open(), so that nothing logged while opening is taken for a request of
        // the test.
        machine->clearRequests();
    }

    sim::DriverRequest lastRequest() const
    {
        std::vector<sim::DriverRequest> requests = machine->requests();
        // An empty log gives a default request, since back() on an empty vector is undefined. The
        // comparison of the code then fails in an orderly way.
        return requests.empty() ? sim::DriverRequest() : requests.back();
    }

    // The machine is declared before the client, so it is still there when the client's destructor
    // closes its handle.
    sim::ScopedMachine machine;
    ToolsInterface tools;
};

TEST_F(ToolsInterfaceTest, ReadMSRSendsItsRecordAndSplitsTheReply)
{
    uint32_t low = 1, high = 1;
    ToolsStatus status;
    ASSERT_TRUE(tools.readMSR(MSR_C001_0065, 7, 9, low, high, &status));
    sim::DriverRequest r = lastRequest();
    EXPECT_EQ(r.code, 0xFFF02804u);
    // The record is 20 bytes: the register, both value halves, then the two extra words in reverse
    // order, with 9 at offset 12 and 7 at offset 16.
    EXPECT_EQ(r.in, fields({{MSR_C001_0065, 4}, {0, 4}, {0, 4}, {9, 4}, {7, 4}}));
    EXPECT_EQ(low, 0x3E00200Cu);
    EXPECT_EQ(high, 0x8000004Bu);
    EXPECT_EQ(status.ioctl, 0xFFF02804u);
    EXPECT_EQ(status.driverStatus, 0);
    EXPECT_EQ(status.win32Error, 0u);
    EXPECT_TRUE(status.succeeded);
}

TEST_F(ToolsInterfaceTest, WriteMSRSendsBothHalves)
{
    ASSERT_TRUE(tools.writeMSR(MSR_C001_0015, 0, 0, 0x0000000201000011ull));
    EXPECT_EQ(lastRequest().code, 0xFFF02808u);
    // The 64-bit value is sent low half first: 0x01000011, then 2.
    EXPECT_EQ(lastRequest().in, fields({{MSR_C001_0015, 4}, {0x01000011, 4}, {2, 4}, {0, 4}, {0, 4}}));
    EXPECT_EQ(machine->peekMsr(machine->currentCpu(), MSR_C001_0015), 0x0000000201000011ull);
}

TEST_F(ToolsInterfaceTest, FailedReadMSRZeroesBothHalves)
{
    machine->addFault(sim::Fault::msr(MSR_C001_0066, sim::Access::Read));
    // Nonzero start values show that the client clears both halves itself. Failed port and PCI
    // reads behave differently and leave the caller's variable alone.
    uint32_t low = 0xDEAD, high = 0xBEEF;
    ToolsStatus status;
    EXPECT_FALSE(tools.readMSR(MSR_C001_0066, 0, 0, low, high, &status));
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(status.ioctl, 0xFFF02804u);
    EXPECT_NE(status.win32Error, 0u);
    EXPECT_FALSE(status.succeeded);
}

TEST_F(ToolsInterfaceTest, PortRecordsCarryPortWidthAndData)
{
    ASSERT_TRUE(tools.writePort32(PORT_CF8, 0x8000C3DC));
    EXPECT_EQ(lastRequest().code, 0xFFF02818u);
    // A port record is 8 bytes: port, width and a data field that stays 4 bytes wide even for the
    // single-byte write further down.
    EXPECT_EQ(lastRequest().in, fields({{PORT_CF8, 2}, {4, 2}, {0x8000C3DC, 4}}));

    uint32_t value = 0;
    ASSERT_TRUE(tools.readPort32(PORT_CF8, value));
    EXPECT_EQ(lastRequest().code, 0xFFF02814u);
    EXPECT_EQ(lastRequest().in, fields({{PORT_CF8, 2}, {4, 2}, {0, 4}}));
    EXPECT_EQ(value, 0x8000C3DCu);

    ASSERT_TRUE(tools.writePort8(PORT_80, 0x8C));
    EXPECT_EQ(lastRequest().in, fields({{PORT_80, 2}, {1, 2}, {0x8C, 4}}));
    EXPECT_EQ(machine->port80(), std::vector<uint8_t>{0x8C});
}

TEST_F(ToolsInterfaceTest, FailedPortAndPciReadsLeaveTheValue)
{
    machine->addFault(sim::Fault::port(PORT_CF8, sim::Access::Read));
    uint32_t value = 0x12345678;
    EXPECT_FALSE(tools.readPort32(PORT_CF8, value));
    EXPECT_EQ(value, 0x12345678u);

    // A register the northbridge lacks: the request succeeds with a nonzero status.
    ToolsStatus status;
    // A true return is no proof of a value here. The driver status has to be checked as well,
    // since the variable still holds what it held before the call.
    EXPECT_TRUE(tools.readPCI32(0, NB_DEVICE, F3, 0xFC, value, &status));
    EXPECT_NE(status.driverStatus, 0);
    EXPECT_EQ(value, 0x12345678u);
}

TEST_F(ToolsInterfaceTest, PciRecordsOfEveryWidth)
{
    struct Case
    {
        int width;
        uint32_t expected;
    };
    // The register holds 0x400, so its lowest byte is 00 and its lower word 0400. The variables
    // start with all bits set, so the zero of the byte read must have been written by the call.
    for (Case c : {Case{1, 0x00}, Case{2, 0x0400}, Case{4, 0x00000400}}) {
        SCOPED_TRACE(c.width);
        uint32_t value = 0xFFFFFFFF;
        ToolsStatus status;
        bool ok = false;
        if (c.width == 1) {
            uint8_t v8 = 0xFF;
            ok = tools.readPCI8(0, NB_DEVICE, F3, D18F3xDC, v8, &status);
            value = v8;
        } else if (c.width == 2) {
            uint16_t v16 = 0xFFFF;
            ok = tools.readPCI16(0, NB_DEVICE, F3, D18F3xDC, v16, &status);
            value = v16;
        } else {
            ok = tools.readPCI32(0, NB_DEVICE, F3, D18F3xDC, value, &status);
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(status.driverStatus, 0);
        EXPECT_EQ(lastRequest().code, 0xFFF0282Cu);
        // Ten bytes in all. The width is the fourth byte and the register offset has a single
        // byte, which limits this request to offsets up to 0xFF.
        EXPECT_EQ(lastRequest().in, fields({{0, 1}, {NB_DEVICE, 1}, {F3, 1}, {uint64_t(c.width), 1},
                                            {D18F3xDC, 1}, {0, 1}, {0, 4}}));
        EXPECT_EQ(value, c.expected);
    }

    ASSERT_TRUE(tools.writePCI32(0, NB_DEVICE, F3, D18F3xDC, 0x00000401));
    EXPECT_EQ(lastRequest().code, 0xFFF02830u);
    EXPECT_EQ(lastRequest().in, fields({{0, 1}, {NB_DEVICE, 1}, {F3, 1}, {4, 1}, {D18F3xDC, 1}, {0, 1}, {0x401, 4}}));
    EXPECT_EQ(machine->peekNode(0, F3, D18F3xDC), 0x401u);

    ASSERT_TRUE(tools.writePCI8(0, NB_DEVICE, F3, D18F3xDC + 1, 0x07));
    EXPECT_EQ(lastRequest().in, fields({{0, 1}, {NB_DEVICE, 1}, {F3, 1}, {1, 1}, {D18F3xDC + 1, 1}, {0, 1}, {7, 4}}));
    // The byte write goes to offset +1 and so replaces bits 8 to 15 alone: 0x401 becomes 0x701.
    EXPECT_EQ(machine->peekNode(0, F3, D18F3xDC), 0x701u);
}

TEST_F(ToolsInterfaceTest, ExtendedPciRecordsCarryTheSixteenBitOffset)
{
    uint32_t value = 0;
    ToolsStatus status;
    ASSERT_TRUE(tools.readPCIExt32(0, 0, NB_DEVICE, F4, D18F4x15C, value, &status));
    EXPECT_EQ(lastRequest().code, 0xFFF02890u);
    // This record has one more byte in front than the plain PCI record and two bytes for the
    // offset, because 0x15C does not fit in one. That makes 12 bytes.
    EXPECT_EQ(lastRequest().in, fields({{0, 1}, {0, 1}, {NB_DEVICE, 1}, {F4, 1}, {4, 1}, {0, 1}, {D18F4x15C, 2}, {0, 4}}));
    EXPECT_EQ(status.driverStatus, 0);
    EXPECT_EQ(value, 0x00000004u);

    ASSERT_TRUE(tools.writePCIExt16(0, 0, NB_DEVICE, F4, D18F4x15C, 0x0084));
    EXPECT_EQ(lastRequest().code, 0xFFF02894u);
    EXPECT_EQ(lastRequest().in, fields({{0, 1}, {0, 1}, {NB_DEVICE, 1}, {F4, 1}, {2, 1}, {0, 1}, {D18F4x15C, 2}, {0x84, 4}}));
}

TEST_F(ToolsInterfaceTest, PhysicalReadOf300BytesSendsTwoRequests)
{
    QByteArray memory = pattern(300, 3);
    machine->pokeMemory(MEMORY_A, memory);
    QByteArray buffer(300, '\0');
    ASSERT_TRUE(tools.readPhysical(MEMORY_A, 300, buffer.data()));
    std::vector<sim::DriverRequest> requests = machine->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, 0xFFF0281Cu);
    // Each request starts with 12 bytes of address and length, and the data area follows. The
    // first one is 12 + 256 = 268 bytes long.
    EXPECT_EQ(requests[0].in.left(12), fields({{MEMORY_A, 8}, {256, 2}, {0, 2}}));
    EXPECT_EQ(requests[1].in.left(12), fields({{MEMORY_A + 256, 8}, {44, 2}, {0, 2}}));
    EXPECT_EQ(requests[0].in.size(), 268);
    EXPECT_EQ(buffer, memory);
}

// A length of zero counts as success without a driver call, and the buffer is not touched.
TEST_F(ToolsInterfaceTest, PhysicalReadOfNothingSendsNothing)
{
    char byte = 'x';
    EXPECT_TRUE(tools.readPhysical(MEMORY_A, 0, &byte));
    EXPECT_TRUE(machine->requests().empty());
    EXPECT_EQ(byte, 'x');
}

TEST_F(ToolsInterfaceTest, PhysicalReadStopsAtAFailedSecondChunk)
{
    QByteArray memory = pattern(300, 5);
    machine->pokeMemory(MEMORY_A, memory);
    sim::Fault fault;
    fault.space = sim::Space::Memory;
    fault.reg = uint32_t(MEMORY_A + 256);
    machine->addFault(fault);
    QByteArray buffer(300, '\xEE');
    ToolsStatus status;
    // Here a nonzero driver status makes the call return false, unlike the PCI read of an absent
    // register.
    EXPECT_FALSE(tools.readPhysical(MEMORY_A, 300, buffer.data(), &status));
    EXPECT_NE(status.driverStatus, 0);
    EXPECT_EQ(machine->requests().size(), 2u);
    EXPECT_EQ(buffer.left(256), memory.left(256));
    // The filler bytes show that nothing was written for the failed chunk. The first 256 bytes
    // stay delivered, so a false return does not mean an unchanged buffer.
    EXPECT_EQ(buffer.mid(256), QByteArray(44, '\xEE'));
}

TEST_F(ToolsInterfaceTest, PatternSearchFindsAndCopies)
{
    // The address lies inside the searched range 0xE0000 to 0xFFFFF and on a step of 16 from its
    // start; a search with that step would pass over a table placed in between.
    const uint64_t at = 0x000F0010;
    QByteArray table = QByteArray("XQZPATT1") + pattern(28, 9);
    machine->pokeMemory(at, table);
    QByteArray copy(36, '\0');
    uint64_t match = 1;
    ToolsStatus status;
    ASSERT_TRUE(tools.findPattern(0xE0000, 0x20000, "XQZPATT1", 8, 16, match, copy.data(), 36, &status));
    EXPECT_EQ(status.driverStatus, 0);
    EXPECT_EQ(match, at);
    // The copy begins with the pattern itself and not behind it: 8 bytes of pattern and the 28
    // that follow.
    EXPECT_EQ(copy, table);
    sim::DriverRequest r = lastRequest();
    EXPECT_EQ(r.code, 0xFFF02824u);
    // The request has a fixed size whatever the lengths asked for: a 34-byte header, 256 bytes for
    // the pattern and 8192 for the copy.
    ASSERT_EQ(r.in.size(), 8482);
    EXPECT_EQ(r.in.left(42), fields({{0xE0000, 8}, {0, 8}, {0x20000, 4}, {16, 4}, {8, 4}, {36, 4}, {0, 2}})
                                 + QByteArray("XQZPATT1"));
}

TEST_F(ToolsInterfaceTest, PatternSearchWithoutMatchReportsStatus)
{
    uint64_t match = 5;
    char copy[4] = {};
    ToolsStatus status;
    // Finding nothing is not a failed call. It shows in the driver status and in the match, which
    // is reset from 5 to 0.
    EXPECT_TRUE(tools.findPattern(0xE0000, 0x20000, "NOTHERE!", 8, 16, match, copy, 4, &status));
    EXPECT_NE(status.driverStatus, 0);
    EXPECT_EQ(match, 0u);
}

TEST_F(ToolsInterfaceTest, PatternOf300BytesIsClippedTo256)
{
    QByteArray longPattern = pattern(300, 1);
    uint64_t match = 0;
    ASSERT_TRUE(tools.findPattern(0, 0x1000, longPattern.constData(), 300, 1, match, nullptr, 0));
    sim::DriverRequest r = lastRequest();
    // The pattern length is at offset 24 of the header and the pattern starts at 34. The 44
    // surplus bytes are dropped and the call still succeeds.
    EXPECT_EQ(r.in.mid(24, 4), fields({{256, 4}}));
    EXPECT_EQ(r.in.mid(34, 256), longPattern.left(256));
}

TEST_F(ToolsInterfaceTest, PatternSearchRefusesACopyBeyond8192)
{
    // One byte more than the copy area holds. The client refuses by itself before any request is
    // sent, so the status names no request code.
    std::vector<char> copy(8193);
    uint64_t match = 0;
    ToolsStatus status;
    EXPECT_FALSE(tools.findPattern(0, 0x1000, "x", 1, 1, match, copy.data(), 8193, &status));
    EXPECT_TRUE(machine->requests().empty());
    EXPECT_EQ(status.ioctl, 0u);
    EXPECT_FALSE(status.succeeded);
}

TEST_F(ToolsInterfaceTest, BrixFidVidUsesSeparateRecords)
{
    uint32_t reply = 0;
    ASSERT_TRUE(tools.changeBrixFIDVID(0xE820118C06000000ull, reply));
    sim::DriverRequest r = lastRequest();
    EXPECT_EQ(r.code, 0xFFF0285Cu);
    // The 64-bit command goes out low half first, and the reply comes back in an output buffer of
    // its own, also 8 bytes. Its two 6-bit fields are checked at bits 0 to 5 and 6 to 11.
    EXPECT_EQ(r.in, fields({{0x06000000, 4}, {0xE820118C, 4}}));
    EXPECT_EQ(r.out.size(), 8);
    EXPECT_EQ(reply & 0x3F, 0x0Cu);
    EXPECT_EQ((reply >> 6) & 0x3F, 0x06u);
}

TEST_F(ToolsInterfaceTest, MappingReachesPhysicalMemoryAndUnmapSendsTheRecordBack)
{
    const uint64_t address = 0x00200000;
    machine->pokeMemory(address, fields({{0x11223344, 4}}));
    uint64_t user = 0, handle = 0;
    ToolsInterface::MappingRecord record;
    ToolsStatus status;
    ASSERT_TRUE(tools.mapPhysical(address, 4, 0, user, handle, record, &status));
    EXPECT_EQ(status.driverStatus, 0);
    EXPECT_EQ(lastRequest().code, 0xFFF028A4u);
    EXPECT_EQ(lastRequest().in, fields({{address, 8}, {4, 4}, {0, 4}, {0, 8}, {0, 8}, {0, 1}}));
    ASSERT_NE(user, 0u);
    // volatile makes the compiler perform the read and the write through the mapping, so the later
    // look at physical memory sees a real store.
    volatile uint32_t* mapped = reinterpret_cast<volatile uint32_t*>(uintptr_t(user));
    EXPECT_EQ(*mapped, 0x11223344u);
    *mapped = 0xCAFEF00D;
    // Taken before the unmap call, so the comparison uses the record as mapPhysical() filled it
    // in.
    QByteArray sent(reinterpret_cast<const char*>(&record), int(sizeof(record)));
    ASSERT_TRUE(tools.unmapPhysical(record, &status));
    EXPECT_EQ(status.driverStatus, 0);
    EXPECT_EQ(lastRequest().code, 0xFFF028A8u);
    EXPECT_EQ(lastRequest().in, sent);
    EXPECT_EQ(machine->peekMemory(address, 4), fields({{0xCAFEF00D, 4}}));
    EXPECT_EQ(machine->device().liveMappings(), 0);
}

TEST_F(ToolsInterfaceTest, BatchPassesTheCallersBuffer)
{
    unsigned char buffer[6] = {0, 0, 0, 0, 0, 0};
    // The return value is ignored on purpose: six zero bytes are a header with no entries, and the
    // test is about the bytes arriving unchanged.
    tools.executeBatch(buffer, sizeof(buffer));
    EXPECT_EQ(lastRequest().code, 0xFFF028C0u);
    EXPECT_EQ(lastRequest().in, QByteArray(6, '\0'));
}

// ---- opening and closing -------------------------------------------------------------------

class ToolsInterfaceOpenTest : public ::testing::Test
{
protected:
    ToolsInterfaceOpenTest() : machine(QString("vesk")) {}
    sim::ScopedMachine machine;
};

// A client that was never opened opens the device for the single request and closes it again: one
// open is counted, no handle remains, and isOpen() stays false.
TEST_F(ToolsInterfaceOpenTest, RequestOnAClosedClientOpensAndClosesTheDevice)
{
    ToolsInterface tools;
    EXPECT_FALSE(tools.isOpen());
    uint32_t low = 0, high = 0;
    EXPECT_TRUE(tools.readMSR(MSR_C001_0065, 0, 0, low, high));
    EXPECT_EQ(low, 0x3E00200Cu);
    EXPECT_EQ(machine->deviceOpenCount(), 1);
    EXPECT_EQ(machine->openDeviceHandles(), 0);
    EXPECT_FALSE(tools.isOpen());
}

TEST_F(ToolsInterfaceOpenTest, WithTwoDevicesTheFirstIsOpened)
{
    machine->setDriverDevices(2);
    ToolsInterface tools;
    ASSERT_TRUE(tools.open());
    ASSERT_EQ(machine->openedPaths().size(), 1u);
    EXPECT_EQ(machine->openedPaths().front(), sim::ToolsDevice::devicePath(0));
    EXPECT_TRUE(tools.close());
    EXPECT_EQ(machine->openDeviceHandles(), 0);
}

TEST_F(ToolsInterfaceOpenTest, CloseOnAClosedClientDoesNothing)
{
    ToolsInterface tools;
    // Counts all handles in the process, so a stray close of an invalid or foreign handle would
    // also be noticed.
    int handles = win32::HandleTable::count();
    EXPECT_TRUE(tools.close());
    EXPECT_EQ(win32::HandleTable::count(), handles);
    EXPECT_FALSE(tools.isOpen());
}

TEST_F(ToolsInterfaceOpenTest, OpenIsIdempotentAndTheDestructorCloses)
{
    {
        ToolsInterface tools;
        ASSERT_TRUE(tools.open());
        ASSERT_TRUE(tools.open());
        // The second open() succeeds without opening the device again. A second handle would be
        // lost, as the client closes one.
        EXPECT_EQ(machine->deviceOpenCount(), 1);
        EXPECT_EQ(machine->openDeviceHandles(), 1);
    }
    EXPECT_EQ(machine->openDeviceHandles(), 0);
}

TEST_F(ToolsInterfaceOpenTest, MissingDeviceFailsTheLookupWithoutOpening)
{
    machine->setDriverDevices(0);
    ToolsInterface tools;
    ToolsStatus status;
    // A value that open() must overwrite, so that an old request code is not mistaken for the one
    // that failed.
    status.ioctl = 99;
    EXPECT_FALSE(tools.open(&status));
    EXPECT_EQ(status.ioctl, 0u);
    EXPECT_EQ(status.win32Error, ERROR_NO_MORE_ITEMS); // from the interface enumeration
    EXPECT_FALSE(status.succeeded);
    EXPECT_EQ(machine->deviceOpenCount(), 0);
    EXPECT_FALSE(tools.isOpen());

    uint32_t low = 7, high = 7;
    EXPECT_FALSE(tools.readMSR(MSR_C001_0065, 0, 0, low, high, &status));
    // The request never reached the driver because opening on demand failed first, so the code in
    // the status stays 0 and the log is empty.
    EXPECT_EQ(status.ioctl, 0u);
    EXPECT_TRUE(machine->requests().empty());
}

TEST_F(ToolsInterfaceOpenTest, NodriverPresetHasNoDevice)
{
    // This machine is created while the fixture's own still exists, and the client must see the
    // newer one, which has no device.
    sim::ScopedMachine nodriver(QString("nodriver"));
    ToolsInterface tools;
    EXPECT_FALSE(tools.open());
}

TEST_F(ToolsInterfaceOpenTest, FailingRequestCodeReportsTheSystemError)
{
    machine->addFault(sim::Fault::ioctl(0xFFF0282C));
    ToolsInterface tools;
    ASSERT_TRUE(tools.open());
    uint32_t value = 3;
    ToolsStatus status;
    // The request itself fails, so the call returns false with the system's error and leaves the
    // value alone. For an absent register the same function returns true.
    EXPECT_FALSE(tools.readPCI32(0, NB_DEVICE, F3, D18F3xDC, value, &status));
    EXPECT_EQ(status.ioctl, 0xFFF0282Cu);
    EXPECT_EQ(status.win32Error, ERROR_GEN_FAILURE);
    EXPECT_FALSE(status.succeeded);
    EXPECT_EQ(value, 3u);
}

} // namespace
