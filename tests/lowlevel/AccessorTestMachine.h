/*
 * Supplies accessor tests with a simulated machine's profile and the helpers to drive it. The
 * profile is parsed from JSON text and installed through a ScopedMachine; tests then bind
 * accessors to CPU records, pin threads and read back the driver requests the machine recorded.
 * The constants repeat values from the JSON, so the two must be changed together.
 */
#ifndef VANTREL_TESTS_LOWLEVEL_ACCESSORTESTMACHINE_H
#define VANTREL_TESTS_LOWLEVEL_ACCESSORTESTMACHINE_H

// A small machine for the accessor tests: four CPUs (os index = APIC ID = 0-3), one node
// with functions 0-5, two other PCI devices, the memory-mapped configuration route over
// buses 0-15, and per-CPU values that tell the CPUs apart.

#include "lowlevel/CPU.h"
#include "platform/sim/Machine.h"
#include "platform/win32/Win32.h"

#include <QJsonDocument>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace accessortest {

constexpr uint32_t MSR_P0 = 0xC0010064;        // every CPU: CPU_VALUE_BASE + os index
constexpr uint32_t MSR_CONTROL = 0xC0010062;
constexpr uint32_t MSR_ABSENT = 0xC00100FF;    // no CPU has it
constexpr uint64_t CPU_VALUE_BASE = 0x8000004B3E001800ull;
constexpr uint32_t LEAF_CORES = 0x80000008;   // ECX = 3 on every CPU but CPU 1 (13h)
constexpr uint32_t CPU1_CORES_ECX = 0x13;
constexpr uint64_t MMIO_BASE = 0xE0000000ull;
// Follows from "busRange": 4 in the JSON: 2^4 = 16 buses, numbered 0 to 15.
constexpr unsigned int HIGHEST_BUS = 15;

inline QByteArray profileJson(const char* processMask = "F")
{
    QByteArray json = R"({
  "name": "accessor-test",
  "os": { "processMask": "%MASK%" },
  "cpuCount": 4,
  "cpuid": {
    "00000000": ["00000001", "68747541", "52565863", "69746E65"],
    "00000001": ["00100FA0", "00040800", "00802009", "178BFBFF"],
    "80000000": ["80000008", "0", "0", "0"],
    "80000008": ["00003030", "0", "00000003", "0"]
  },
  "msrs": { "C0010062": "0", "C0010063": "0" },
  "cpuOverrides": {
    "0": { "msrs": { "C0010064": "8000004B3E001800" } },
    "1": { "msrs": { "C0010064": "8000004B3E001801" },
           "cpuid": { "80000008": ["00003030", "0", "00000013", "0"] } },
    "2": { "msrs": { "C0010064": "8000004B3E001802" } },
    "3": { "msrs": { "C0010064": "8000004B3E001803" } }
  },
  "nodeCount": 1,
  "nodePci": {
    "F0x000": "12001022", "F0x00C": "00800000", "F0x068": "00000000",
    "F1x000": "12011022", "F2x000": "12021022", "F3x000": "12031022",
    "F3x0DC": "00000400", "F4x000": "12041022", "F4x15C": "00000004",
    "F5x000": "12051022"
  },
  "pciDevices": [
    { "bus": 0, "device": 0, "function": 0, "regs": { "000": "96001022" } },
    { "bus": 3, "device": 5, "function": 0, "regs": { "000": "43851002", "00C": "00800000" } },
    { "bus": 3, "device": 5, "function": 2, "regs": { "000": "43861002" } }
  ],
  "extendedConfig": { "route": "mmio", "base": "E0000000", "busRange": 4 }
})";
    // The mask is hexadecimal text with one bit per CPU: "F" allows CPUs 0 to 3, "7" only 0 to 2.
    return json.replace("%MASK%", processMask);
}

inline sim::Profile profile(const char* processMask = "F")
{
    QString error;
    sim::Profile p = sim::Profile::fromJson(QJsonDocument::fromJson(profileJson(processMask)).object(), &error);
    // A mistake in the JSON stops the test here instead of letting it run on an incomplete
    // profile.
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return p;
}

// The index is not checked, so tests can also describe CPUs that do not exist, such as 64 or -1.
inline CPU cpuRecord(int processorIndex)
{
    CPU cpu;
    cpu.processorIndex = processorIndex;
    cpu.apicId = processorIndex;
    return cpu;
}

// Driver requests of one code, in order.
inline std::vector<sim::DriverRequest> requestsOf(const sim::Machine& machine, uint32_t code)
{
    std::vector<sim::DriverRequest> found;
    for (const sim::DriverRequest& request : machine.requests())
        if (request.code == code)
            found.push_back(request);
    return found;
}

inline void pinThread(int processorIndex)
{
    // The cast comes before the shift to give it the mask's full width. Index 2 gives mask 4; the
    // index must be below the number of mask bits.
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << processorIndex);
}

// Copies the bytes because a field may lie at an unaligned offset. T must be trivially copyable,
// and offset plus its size must stay within bytes.
template <class T>
T fieldOf(const QByteArray& bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

} // namespace accessortest

#endif
