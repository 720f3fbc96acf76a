#include "tests/transition/CapturedLog.h"
#include "tests/transition/SimSystem.h"
#include "tests/support/CoreStatus.h"

#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/RegisterBackupBrix.h"
#include "transition/RegisterBackupCadi.h"
#include "transition/RegisterBackupMure.h"
#include "transition/RegisterBackupPirk.h"
#include "transition/RegisterBackupSorn.h"
#include "transition/RegisterBackupTaly.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t C001_0015 = 0xC0010015u;
constexpr uint32_t C001_001F = 0xC001001Fu;
constexpr uint32_t C001_0062 = 0xC0010062u;
constexpr uint32_t C001_0063 = 0xC0010063u;
constexpr uint32_t C001_0064 = 0xC0010064u;
constexpr uint32_t C001_0068 = 0xC0010068u;
constexpr uint32_t C001_006B = 0xC001006Bu;
constexpr uint64_t NB_CFG_FUSED_ACCESS = 1ull << 33;
constexpr int NB_DEVICE = 0x18;
constexpr int PCI_WIDTH = 4;
constexpr uint32_t F6x90_NB_PSTATES = 1u << 31;
constexpr uint32_t F6x90_BIT30 = 1u << 30;
constexpr uint32_t F6x90_BIT29 = 1u << 29;
constexpr uint32_t F6x90_BIT28 = 1u << 28;
constexpr uint32_t F6x98_NBP1_CURRENT = 1u << 2;
constexpr uint32_t F2x2E0_BIT30 = 1u << 30;

typedef std::pair<int, int> Reg; // function, offset

// What a family saves, as the machine holds it.
struct Saved
{
    std::vector<uint32_t> msrs;
    std::vector<Reg> pci;
    bool currentPState = false;
};

std::vector<uint32_t> msrRange(uint32_t first, uint32_t last, bool withC001_0015)
{
    std::vector<uint32_t> msrs;
    for (uint32_t msr = first; msr <= last; ++msr)
        msrs.push_back(msr);
    if (withC001_0015)
        msrs.push_back(C001_0015);
    return msrs;
}

Saved savedBy(const std::string& preset)
{
    if (preset.rfind("taly", 0) == 0) {
        std::vector<Reg> pci = {{3, 0xA0}, {3, 0xD8}, {3, 0xDC}};
        for (int j = 0; j < 8; ++j)
            pci.push_back({4, 0x1E0 + 4 * j});
        return {msrRange(C001_0064, C001_006B, false), pci, false};
    }
    const std::vector<Reg> sornPirk = {{3, 0xA0},  {3, 0xD4},  {3, 0xD8},  {3, 0xDC}, {4, 0x110}, {4, 0x15C},
                                       {4, 0x1A8}, {4, 0x1AC}, {6, 0x90},  {6, 0x94}, {6, 0x98}};
    // Pirk as Sorn: its page writes up to eight P-state registers.
    if (preset == "sorn" || preset.rfind("pirk", 0) == 0)
        return {msrRange(C001_0064, C001_006B, true), sornPirk, true};
    if (preset.rfind("cadi", 0) == 0 || preset == "mure")
        return {msrRange(C001_0064, C001_006B, true),
                {{3, 0xD4}, {3, 0xD8}, {3, 0xDC}, {4, 0x110}, {4, 0x15C}, {4, 0x16C}, {5, 0x160}, {5, 0x164},
                 {5, 0x168}, {5, 0x16C}, {5, 0x170}, {5, 0x174}},
                false};
    return {};
}

RegisterBackup* makeBackup(SimSystem& system)
{
    return FamilyFactory<RegisterBackup, SystemAccessor>::createForSystem(system.accessor(), system.accessor());
}

// Every traced register access, with the CPU or node it concerns.
std::vector<std::string> accessLines(const sim::Machine& machine)
{
    std::vector<std::string> lines;
    for (const sim::TraceEntry& e : machine.trace()) {
        char text[128];
        const char* rw = e.write ? "W" : "R";
        const char* failed = e.ok ? "" : " failed";
        if (e.space == sim::Space::Msr)
            std::snprintf(text, sizeof text, "cpu%d %s msr %08X = %016llX%s", e.cpu, rw, e.reg,
                          static_cast<unsigned long long>(e.value), failed);
        else if (e.space == sim::Space::Pci)
            std::snprintf(text, sizeof text, "node%d %s pci %d:%03X = %08llX%s", e.node, rw, e.function, e.reg & 0xFFF,
                          static_cast<unsigned long long>(e.value), failed);
        else
            continue;
        lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

size_t indexOf(const std::vector<std::string>& lines, const std::string& part, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    return lines.size();
}

uint32_t valueOf(const std::string& line)
{
    return uint32_t(std::stoull(line.substr(line.find("= ") + 2), nullptr, 16));
}

// The first write of D18F6x90 with bit 30 set, or the end.
size_t firstVidMark(const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("W pci 6:090") != std::string::npos && (valueOf(lines[i]) & (1u << 30)))
            return i;
    return lines.size();
}

uint32_t readNode(sim::Machine& machine, int node, int function, uint16_t offset)
{
    uint32_t value = 0;
    machine.readPci(0, NB_DEVICE + node, function, offset, PCI_WIDTH, value);
    return value;
}

// Controller 1's copy of D18F2x2E0, reached as the processor reaches it.
uint32_t peekController1(sim::Machine& machine)
{
    const uint32_t select = machine.peekNode(0, 1, 0x10C);
    machine.pokeNode(0, 1, 0x10C, select | 1u);
    uint32_t value = 0;
    machine.readPci(0, NB_DEVICE, 2, 0x2E0, PCI_WIDTH, value);
    machine.pokeNode(0, 1, 0x10C, select);
    return value;
}

void pokeController1(sim::Machine& machine, uint32_t value)
{
    const uint32_t select = machine.peekNode(0, 1, 0x10C);
    machine.pokeNode(0, 1, 0x10C, select | 1u);
    machine.writePci(0, NB_DEVICE, 2, 0x2E0, PCI_WIDTH, value);
    machine.pokeNode(0, 1, 0x10C, select);
}

// Lets pending core and NB requests settle, as the status reads of a driver would.
void settle(sim::Machine& machine)
{
    for (int i = 0; i < 8; ++i) {
        for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
            uint64_t value = 0;
            machine.readMsr(cpu, C001_0063, value);
        }
        for (int node = 0; node < machine.nodeCount(); ++node) {
            readNode(machine, node, 6, 0x98);
            readNode(machine, node, 5, 0x174);
        }
    }
}

std::map<std::string, uint64_t> snapshot(sim::Machine& machine, const std::string& preset)
{
    const Saved saved = savedBy(preset);
    std::map<std::string, uint64_t> values;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
        for (uint32_t msr : saved.msrs)
            values["cpu" + std::to_string(cpu) + " " + std::to_string(msr)] = machine.peekMsr(cpu, msr);
        // The P-state request that brings the saved current P-state back, and the state the
        // core settled in.
        if (saved.currentPState) {
            values["cpu" + std::to_string(cpu) + " C001_0062"] = machine.peekMsr(cpu, C001_0062) & 0x7;
            values["cpu" + std::to_string(cpu) + " C001_0063"] = machine.peekMsr(cpu, C001_0063);
        }
    }
    for (int node = 0; node < machine.nodeCount(); ++node) {
        for (const Reg& reg : saved.pci)
            values["node" + std::to_string(node) + " " + std::to_string(reg.first) + ":" + std::to_string(reg.second)] =
                machine.peekNode(node, reg.first, static_cast<uint16_t>(reg.second));
    }
    if (preset == "mure") {
        values["dct0 bit 30"] = machine.peekNode(0, 2, 0x2E0) & F2x2E0_BIT30;
        values["dct1 bit 30"] = peekController1(machine) & F2x2E0_BIT30;
    }
    return values;
}

// What a run and the editors leave behind: other P-states, changed tables, boost and NB
// registers, the other NB P-state current.
void disturb(sim::Machine& machine, const std::string& preset)
{
    const Saved saved = savedBy(preset);
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
        for (uint32_t msr : saved.msrs)
            machine.pokeMsr(cpu, msr, machine.peekMsr(cpu, msr) ^ 0x1);
        // A real request, so that the core runs in P2 when the restore comes.
        if (!saved.msrs.empty())
            machine.writeMsr(cpu, C001_0062, 2);
    }
    settle(machine);
    for (int node = 0; node < machine.nodeCount(); ++node) {
        for (const Reg& reg : saved.pci) {
            const uint16_t offset = static_cast<uint16_t>(reg.second);
            uint32_t mask = 0x1;
            if (reg == Reg(6, 0x98))
                mask = F6x98_NBP1_CURRENT;
            machine.pokeNode(node, reg.first, offset, machine.peekNode(node, reg.first, offset) ^ mask);
        }
    }
    if (preset == "mure") {
        machine.pokeNode(0, 2, 0x2E0, machine.peekNode(0, 2, 0x2E0) ^ F2x2E0_BIT30);
        pokeController1(machine, peekController1(machine) ^ F2x2E0_BIT30);
    }
}

// The two restores that put the P-state registers back and then ask every core for a P-state.
const std::vector<std::pair<std::string, std::function<bool(RegisterBackup&)>>> RESTORES = {
    {"a load from the firmware", [](RegisterBackup& b) { return b.restorePStates(); }},
    {"the restore at exit", [](RegisterBackup& b) { return b.restore(); }}};

const std::vector<std::string> backupPresets = {"taly", "taly-fmax", "brix", "sorn", "pirk", "pirk2",
                                                "cadi", "cadi-2node", "cadi-64", "mure"};

} // namespace

TEST(RegisterBackupFamilies, EachFamilyGetsItsBackup)
{
    const std::vector<std::pair<std::string, std::function<bool(RegisterBackup*)>>> rows = {
        {"brix", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupBrix*>(b) != nullptr; }},
        {"taly", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupTaly*>(b) != nullptr; }},
        {"sorn", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupSorn*>(b) != nullptr; }},
        {"pirk", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupPirk*>(b) != nullptr; }},
        {"pirk2", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupPirk*>(b) != nullptr; }},
        {"cadi", [](RegisterBackup* b) { return typeid(*b) == typeid(RegisterBackupCadi); }},
        {"mure", [](RegisterBackup* b) { return dynamic_cast<RegisterBackupMure*>(b) != nullptr; }},
    };
    for (const auto& row : rows) {
        SimSystem system(QString::fromStdString(row.first));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        ASSERT_TRUE(backup) << row.first;
        EXPECT_TRUE(row.second(backup.get())) << row.first;
    }
}

// The access trace of a backup followed by a restore, against the golden file of each
// preset (tests/transition/golden/backup-<preset>.trace; VANTREL_UPDATE_GOLDEN=1 rewrites it).
TEST(RegisterBackupFamilies, BackupAndRestoreTracesMatchTheGoldenFiles)
{
    for (const std::string preset : {"taly", "brix", "sorn", "pirk", "pirk2", "cadi", "cadi-2node", "mure"}) {
        SimSystem system(QString::fromStdString(preset));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        system.machine().clearTrace();
        backup->backup();
        std::string text = "# backup\n";
        for (const std::string& line : accessLines(system.machine()))
            text += line + "\n";
        system.machine().clearTrace();
        backup->restore();
        text += "# restore\n";
        for (const std::string& line : accessLines(system.machine()))
            text += line + "\n";
        const QString path = QString(VANTREL_SOURCE_DIR) + "/tests/transition/golden/backup-" + QString::fromStdString(preset) + ".trace";
        if (qgetenv("VANTREL_UPDATE_GOLDEN") == "1") {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text.c_str());
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(text, in.readAll().toStdString()) << preset;
    }
}

TEST(RegisterBackupFamilies, BrixTouchesNoRegister)
{
    {
        const sim::Profile profile = sim::Profile::preset("brix");
        SimSystem system(profile);
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        ASSERT_NE(dynamic_cast<RegisterBackupBrix*>(backup.get()), nullptr);
        system.machine().clearTrace();
        backup->backup();
        backup->restore();
        EXPECT_TRUE(accessLines(system.machine()).empty());
    }
}

// After a run and the editors' changes, a restore brings every saved register back.
TEST(RegisterBackupFamilies, RestoreBringsBackEverySavedRegister)
{
    for (const std::string& preset : backupPresets) {
        SimSystem system(QString::fromStdString(preset));
        sim::Machine& machine = system.machine();
        const std::map<std::string, uint64_t> start = snapshot(machine, preset);
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        const std::map<std::string, uint64_t> afterBackup = snapshot(machine, preset);
        disturb(machine, preset);
        if (!start.empty()) {
            ASSERT_NE(snapshot(machine, preset), start) << preset;
        }
        if (savedBy(preset).currentPState) {
            ASSERT_EQ(machine.peekMsr(0, C001_0063), 2u) << preset;
        }
        backup->restore();
        settle(machine);
        EXPECT_EQ(snapshot(machine, preset), afterBackup) << preset;
        EXPECT_EQ(afterBackup, start) << preset;
    }
}

// A load from the firmware tables and the restore at exit: every P-state register and the
// PstateMaxVal found at start-up go back, also where the firmware capped PstateMaxVal below the
// highest enabled register and a save raised it; then every core is asked for the P-state it ran
// at start-up and runs it at that register's start-up values: a core that was already on it, one
// on P0, and one on a register the save enabled (where one was free) that the restore disables.
TEST(RegisterBackupFamilies, RestoringPutsBackTheCapAndTheCoresStartUpPState)
{
    constexpr uint32_t PSTATEMAXVAL = 0x700u;  // D18F3xDC[10:8]
    constexpr uint64_t VID_LOW_BIT = 1ull << 9;
    constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
    enum Where { OnP0, OnStartUp, OnAddedRegister };
    const char* const WHERE[] = {"cores on P0", "cores on their start-up P-state", "cores on an added register"};
    for (const std::string preset : {"vesk", "sorn", "pirk", "pirk2", "cadi", "cadi-2node", "mure", "taly"}) {
        for (const auto& restore : RESTORES) {
            for (const Where where : {OnP0, OnStartUp, OnAddedRegister}) {
                SCOPED_TRACE(preset + ", " + restore.first + ", " + WHERE[where]);
                sim::Profile profile = sim::Profile::preset(QString::fromStdString(preset));
                profile.behaviour.insert("startPState", 1);
                SimSystem system(profile);
                sim::Machine& m = system.machine();
                std::vector<uint32_t> capped;
                for (int node = 0; node < m.nodeCount(); ++node) {
                    const uint32_t dc = m.peekNode(node, 3, 0xDC);
                    capped.push_back(dc - 0x100u);
                    m.pokeNode(node, 3, 0xDC, capped.back());
                }
                const int startUp = CoreStatus(m, 0).hardwareIndex();
                const int boosted = startUp - static_cast<int>(CoreStatus(m, 0).softwareNumber());
                std::unique_ptr<RegisterBackup> backup(makeBackup(system));
                backup->backup();
                std::map<std::pair<int, uint32_t>, uint64_t> atStart;
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                    for (uint32_t msr = C001_0064; msr <= C001_006B; ++msr)
                        atStart[{cpu, msr}] = m.peekMsr(cpu, msr);
                const uint32_t last = preset == "vesk" ? C001_0068 : C001_006B;
                uint32_t added = C001_0064;
                while (added <= last && (m.peekMsr(0, added) & PSTATE_ENABLE))
                    ++added;
                if (where == OnAddedRegister && added > last)
                    continue;

                // A save: every P-state register's VID changed (a free one enabled with the
                // values of the one below it), PstateMaxVal raised; then the cores sent to the
                // start-up P-state (which takes the changed values), to P0 or to the added one.
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu) {
                    for (uint32_t msr = C001_0064; msr <= C001_006B; ++msr)
                        if (m.peekMsr(cpu, msr) >> 63)
                            m.pokeMsr(cpu, msr, m.peekMsr(cpu, msr) ^ VID_LOW_BIT);
                    if (where == OnAddedRegister)
                        m.pokeMsr(cpu, added, m.peekMsr(cpu, added - 1) ^ VID_LOW_BIT);
                }
                for (int node = 0; node < m.nodeCount(); ++node)
                    m.pokeNode(node, 3, 0xDC, capped[static_cast<std::size_t>(node)] | PSTATEMAXVAL);
                const int sentTo = where == OnP0 ? boosted : where == OnStartUp ? startUp : static_cast<int>(added - C001_0064);
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                    m.writeMsr(cpu, C001_0062, static_cast<uint64_t>(sentTo - boosted));
                settle(m);
                ASSERT_EQ(CoreStatus(m, 0).hardwareIndex(), sentTo);

                EXPECT_TRUE(restore.second(*backup));
                for (int node = 0; node < m.nodeCount(); ++node)
                    EXPECT_EQ(m.peekNode(node, 3, 0xDC), capped[static_cast<std::size_t>(node)]) << "node " << node;
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu) {
                    for (uint32_t msr = C001_0064; msr <= C001_006B; ++msr)
                        EXPECT_EQ(m.peekMsr(cpu, msr), (atStart[{cpu, msr}])) << "cpu " << cpu << " msr " << std::hex << msr;
                    const CoreStatus core(m, cpu);
                    EXPECT_EQ(core.softwareNumber(), 1u) << "cpu " << cpu;
                    EXPECT_EQ(core.hardwareIndex(), startUp) << "cpu " << cpu;
                    EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u) << "cpu " << cpu;
                    EXPECT_TRUE(core.runsItsRegisterValues()) << "cpu " << cpu;
                }
            }
        }
    }
}

// The read of CPU 1's P-state number fails once at start-up (the backup says so in the log);
// the user enables every P-state register, raises PstateMaxVal and sends the cores to the
// highest register or to software P-state 1. A load from the firmware tables, and the restore
// at exit, ask every core for an enabled P-state not above the PstateMaxVal they put back: CPU 0
// for its start-up P-state, CPU 1 for the one its current state maps to where that is such a
// state, else the nearest such one; the log names it. (This test asserted before that CPU 1 was
// not asked at all, which left it on a register the load disabled.)
TEST(RegisterBackupFamilies, RestoringSendsACoreWhosePStateWasNotReadToAnEnabledOne)
{
    constexpr uint32_t PSTATEMAXVAL = 0x700u; // D18F3xDC[10:8]
    constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
    const std::vector<std::pair<std::string, uint32_t>> presets = {
        {"vesk", C001_0068}, {"sorn", C001_006B}, {"pirk", C001_006B},
        {"cadi", C001_006B}, {"mure", C001_006B}, {"taly", C001_006B}};
    for (const auto& preset : presets) {
        for (const auto& restore : RESTORES) {
            for (const bool toTheTop : {true, false}) {
                SCOPED_TRACE(preset.first + ", " + restore.first
                             + (toTheTop ? ", cores on the highest register" : ", cores on P-state 1"));
                sim::Profile profile = sim::Profile::preset(QString::fromStdString(preset.first));
                profile.behaviour.insert("startPState", 1);
                SimSystem system(profile);
                sim::Machine& m = system.machine();
                // The firmware capped PstateMaxVal one below what it was.
                for (int node = 0; node < m.nodeCount(); ++node)
                    m.pokeNode(node, 3, 0xDC, m.peekNode(node, 3, 0xDC) - 0x100u);
                const int cappedMax = static_cast<int>((m.peekNode(0, 3, 0xDC) & PSTATEMAXVAL) >> 8);
                const int startUp = CoreStatus(m, 0).hardwareIndex();
                const int boosted = startUp - static_cast<int>(CoreStatus(m, 0).softwareNumber());
                const int registers = static_cast<int>(preset.second - C001_0064) + 1;
                std::vector<bool> enabledAtStart;
                for (uint32_t msr = C001_0064; msr <= preset.second; ++msr)
                    enabledAtStart.push_back((m.peekMsr(1, msr) & PSTATE_ENABLE) != 0);

                m.addFault(sim::Fault::msr(C001_0063, sim::Access::Read, 1, sim::Fault::Once));
                std::unique_ptr<RegisterBackup> backup(makeBackup(system));
                {
                    CapturedDebugLog log;
                    backup->backup();
                    EXPECT_EQ(matching(log.lines(), "Start-up P-state of CPU 1 not read").size(), 1u);
                }
                m.clearFaults();

                for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                    for (uint32_t msr = C001_0064; msr <= preset.second; ++msr)
                        m.pokeMsr(cpu, msr, m.peekMsr(cpu, msr) | PSTATE_ENABLE);
                for (int node = 0; node < m.nodeCount(); ++node)
                    m.pokeNode(node, 3, 0xDC, m.peekNode(node, 3, 0xDC) | PSTATEMAXVAL);
                const int sentTo = toTheTop ? registers - 1 : boosted + 1;
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                    m.writeMsr(cpu, C001_0062, static_cast<uint64_t>(sentTo - boosted));
                settle(m);
                ASSERT_EQ(CoreStatus(m, 1).hardwareIndex(), sentTo);

                // Where CPU 1 must go: the register it runs when that is enabled and within the cap,
                // else the nearest such register (the slower one of two as near).
                int expected = -1;
                for (int index = boosted; index <= cappedMax && index < registers; ++index)
                    if (enabledAtStart[static_cast<std::size_t>(index)]
                        && (expected < 0 || std::abs(index - sentTo) <= std::abs(expected - sentTo)))
                        expected = index;
                ASSERT_GE(expected, 0);

                CapturedDebugLog log;
                EXPECT_TRUE(restore.second(*backup));
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu) {
                    SCOPED_TRACE("cpu " + std::to_string(cpu));
                    const CoreStatus core(m, cpu);
                    EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u);
                    EXPECT_LE(core.hardwareIndex(), cappedMax);
                    EXPECT_TRUE(core.runsItsRegisterValues());
                    if (cpu != 1) {
                        EXPECT_EQ(core.hardwareIndex(), startUp);
                    }
                }
                EXPECT_EQ(CoreStatus(m, 1).hardwareIndex(), expected);
                char register_[16];
                std::snprintf(register_, sizeof register_, "C001_%04X", (C001_0064 + static_cast<uint32_t>(expected)) & 0xFFFFu);
                const std::vector<std::string> said = matching(log.lines(), "CPU 1 has no start-up P-state");
                ASSERT_EQ(said.size(), 1u);
                EXPECT_NE(said.front().find("hardware P-state " + std::to_string(expected) + " (" + register_ + ")"),
                          std::string::npos)
                    << said.front();
                EXPECT_TRUE(matching(log.lines(), "CPU 0 ").empty());
            }
        }
    }
}

// The read of CPU 1's start-up P-state register failed at start-up, so a load from the firmware
// cannot put it back, and since then that register was disabled: the core is not asked for a
// state it cannot run but for the nearest enabled one within PstateMaxVal, and the log says so.
TEST(RegisterBackupFamilies, RestoringThePStatesSendsNoCoreToADisabledStartUpRegister)
{
    constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
    for (const std::string preset : {"vesk", "sorn", "cadi", "taly"}) {
        SCOPED_TRACE(preset);
        sim::Profile profile = sim::Profile::preset(QString::fromStdString(preset));
        profile.behaviour.insert("startPState", 1);
        SimSystem system(profile);
        sim::Machine& m = system.machine();
        const int startUp = CoreStatus(m, 1).hardwareIndex();
        const uint32_t startUpRegister = C001_0064 + static_cast<uint32_t>(startUp);
        m.addFault(sim::Fault::msr(startUpRegister, sim::Access::Read, 1, sim::Fault::Once));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        m.clearFaults();
        m.pokeMsr(1, startUpRegister, m.peekMsr(1, startUpRegister) & ~PSTATE_ENABLE);

        CapturedDebugLog log;
        EXPECT_TRUE(backup->restorePStates());
        const CoreStatus core(m, 1);
        EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u);
        EXPECT_EQ(core.hardwareIndex(), startUp + 1);
        EXPECT_TRUE(core.runsItsRegisterValues());
        EXPECT_EQ(CoreStatus(m, 0).hardwareIndex(), startUp);
        const std::vector<std::string> said = matching(
            log.lines(), "its start-up hardware P-state " + std::to_string(startUp) + " is disabled");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said.front().rfind("CPU 1 has no start-up P-state to go back to", 0), 0u) << said.front();
    }
}

// A register whose read failed at backup is never written by the restore.
TEST(RegisterBackupFamilies, AFailedReadIsNeverWrittenBack)
{
    struct Case
    {
        std::string preset;
        sim::Fault fault;
        std::string never; // no restore line contains this
    };
    const std::vector<Case> cases = {
        {"taly", sim::Fault::pci(0, 4, 0x1E8, sim::Access::Read), "W pci 4:1E8"},
        {"taly", sim::Fault::msr(0xC0010066, sim::Access::Read, 1), "cpu1 W msr C0010066"},
        {"sorn", sim::Fault::pci(0, 4, 0x1A8, sim::Access::Read), "W pci 4:1A8"},
        {"sorn", sim::Fault::pci(0, 3, 0xD4, sim::Access::Read), "W pci 3:0D4"},
        {"pirk", sim::Fault::msr(C001_0015, sim::Access::Read, 0), "cpu0 W msr C0010015"},
        {"cadi", sim::Fault::pci(0, 5, 0x168, sim::Access::Read), "W pci 5:168"},
        {"cadi", sim::Fault::pci(0, 3, 0xD8, sim::Access::Read), "W pci 3:0D8"},
        {"mure", sim::Fault::pci(0, 2, 0x2E0, sim::Access::Read), "W pci 2:2E0"},
        {"mure", sim::Fault::pci(0, 1, 0x10C, sim::Access::Read), "W pci 1:10C"},
    };
    for (const Case& c : cases) {
        SimSystem system(QString::fromStdString(c.preset));
        system.machine().addFault(c.fault);
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        system.machine().clearFaults();
        system.machine().clearTrace();
        backup->restore();
        const std::vector<std::string> lines = accessLines(system.machine());
        EXPECT_TRUE(matching(lines, c.never).empty()) << c.preset << ": " << c.never;
        EXPECT_FALSE(lines.empty()) << c.preset;
    }
}

// Without D18F6x98 the NB request step is skipped; without D18F6x90 or D18F3xDC every step
// that needs a value taken from them is.
TEST(RegisterBackupFamilies, SornPirkStepsNeedingAnUnreadNBValueAreSkipped)
{
    for (const std::string preset : {"sorn", "pirk"}) {
        {
            SimSystem system(QString::fromStdString(preset));
            system.machine().addFault(sim::Fault::pci(0, 6, 0x98, sim::Access::Read));
            std::unique_ptr<RegisterBackup> backup(makeBackup(system));
            backup->backup();
            system.machine().clearFaults();
            system.machine().clearTrace();
            backup->restore();
            // The NB table, the saved D18F6x90, bit 30 as saved, bit 28 as saved: no request.
            const std::vector<std::string> writes = matching(accessLines(system.machine()), "W pci 6:090");
            ASSERT_EQ(writes.size(), 4u) << preset;
            for (const std::string& write : writes)
                EXPECT_EQ(valueOf(write) & F6x90_BIT28, 0u) << write;
            EXPECT_TRUE(matching(accessLines(system.machine()), "W pci 6:098").empty()) << preset;
        }
        {
            SimSystem system(QString::fromStdString(preset));
            system.machine().addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Read));
            std::unique_ptr<RegisterBackup> backup(makeBackup(system));
            backup->backup();
            system.machine().clearFaults();
            system.machine().pokeNode(0, 3, 0xDC, system.machine().peekNode(0, 3, 0xDC) ^ (1u << 12));
            system.machine().clearTrace();
            backup->restore();
            const std::vector<std::string> lines = accessLines(system.machine());
            // No NB table, no VID-change mark, no bit 30 or bit 28 step: only the request.
            const std::vector<std::string> writes = matching(lines, "W pci 6:090");
            ASSERT_EQ(writes.size(), 1u) << preset;
            EXPECT_NE(std::stoul(writes[0].substr(writes[0].find("= ") + 2), nullptr, 16) & F6x90_BIT28, 0u);
            EXPECT_TRUE(matching(lines, "W pci 3:0DC").size() == 1u) << preset; // step 5 only
        }
    }
}

TEST(RegisterBackupFamilies, TalyWritesUnderTheNbCfgGuardOfTheNodesFirstCPU)
{
    SimSystem system("taly");
    sim::Machine& machine = system.machine();
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    EXPECT_EQ(machine.peekMsr(0, C001_001F) & NB_CFG_FUSED_ACCESS, 0u);
    for (int j = 0; j < 8; ++j)
        machine.pokeNode(0, 4, uint16_t(0x1E0 + 4 * j), 0);
    machine.clearTrace();
    backup->restore();
    const std::vector<std::string> lines = accessLines(machine);
    const size_t open = indexOf(lines, "cpu0 W msr C001001F");
    const size_t firstPci = indexOf(lines, "W pci");
    const size_t close = indexOf(lines, "cpu0 W msr C001001F", open + 1);
    ASSERT_LT(open, firstPci);
    ASSERT_LT(close, lines.size());
    EXPECT_LT(indexOf(lines, "W pci 4:1FC"), close);
    EXPECT_NE(std::stoull(lines[open].substr(lines[open].find("= ") + 2), nullptr, 16) & NB_CFG_FUSED_ACCESS, 0u);
    EXPECT_EQ(machine.peekMsr(0, C001_001F) & NB_CFG_FUSED_ACCESS, 0u);
    // The fused copies went back through extended access while the guard was held.
    const sim::Profile fresh = sim::Profile::preset("taly");
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(machine.peekNode(0, 4, uint16_t(0x1E0 + 4 * j)), fresh.nodes.front().functions.at(4).at(uint16_t(0x1E0 + 4 * j))) << j;
}

// NB_CFG failing once while the backup opens the fused view: the view stays closed, its
// zeros are not kept, and the restore writes no fused register.
TEST(RegisterBackupFamilies, TalyKeepsNoFusedRegisterReadThroughAClosedView)
{
    for (sim::Access access : {sim::Access::Read, sim::Access::Write}) {
        SimSystem system("taly");
        sim::Machine& machine = system.machine();
        machine.addFault(sim::Fault::msr(C001_001F, access, 0, sim::Fault::Once));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        machine.clearFaults();
        machine.clearTrace();
        backup->restore();
        const std::vector<std::string> lines = accessLines(machine);
        EXPECT_TRUE(matching(lines, "W pci 4:1E").empty());
        EXPECT_TRUE(matching(lines, "W pci 4:1F").empty());
        EXPECT_EQ(matching(lines, "W pci 3:0DC").size(), 1u);
        const sim::Profile fresh = sim::Profile::preset("taly");
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(machine.peekNode(0, 4, uint16_t(0x1E0 + 4 * j)),
                      fresh.nodes.front().functions.at(4).at(uint16_t(0x1E0 + 4 * j))) << j;
    }
}

// The restore's guard cannot open the fused view (NB_CFG read or write failing): the fused
// registers are not written into the closed view, the others are, and the log says so.
TEST(RegisterBackupFamilies, TalyRestoresNoFusedRegisterThroughAClosedView)
{
    for (sim::Access access : {sim::Access::Read, sim::Access::Write}) {
        SimSystem system("taly");
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        machine.addFault(sim::Fault::msr(C001_001F, access, 0));
        machine.clearTrace();
        CapturedDebugLog log;
        backup->restore();
        const std::vector<std::string> lines = accessLines(machine);
        EXPECT_TRUE(matching(lines, "W pci 4:1E").empty());
        EXPECT_TRUE(matching(lines, "W pci 4:1F").empty());
        EXPECT_EQ(matching(lines, "W pci 3:0DC").size(), 1u);
        EXPECT_EQ(matching(log.lines(), "Fused P-state registers of node 0 not restored").size(), 1u);
    }
}

// A failed write of the VID-change mark is logged.
TEST(RegisterBackupFamilies, SornPirkLogAVidChangeMarkThatCouldNotBeWritten)
{
    for (const std::string preset : {"sorn", "pirk"}) {
        SimSystem system(QString::fromStdString(preset));
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        machine.pokeNode(0, 3, 0xDC, machine.peekNode(0, 3, 0xDC) ^ (0x3u << 12));
        machine.addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Write));
        CapturedDebugLog log;
        backup->restore();
        EXPECT_EQ(matching(log.lines(), "NB VID change not marked: writing D18F6x90 failed").size(), 1u) << preset;
    }
}

// The NB table of the restore reads D18F3xDC once and fails: its NBP0 was never read, so the
// table step writes nothing (no VID 0), and no VID change is marked for a change that never was.
TEST(RegisterBackupFamilies, SornPirkSkipTheNBTableWhenAStateWasNotRead)
{
    for (const std::string preset : {"sorn", "pirk"}) {
        SimSystem system(QString::fromStdString(preset));
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        const uint32_t dc = machine.peekNode(0, 3, 0xDC);
        machine.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read, sim::Fault::Once));
        machine.clearTrace();
        backup->restore();
        const std::vector<std::string> lines = accessLines(machine);
        const std::vector<std::string> dcWrites = matching(lines, "W pci 3:0DC");
        ASSERT_EQ(dcWrites.size(), 1u) << preset; // the saved value only
        EXPECT_EQ(valueOf(dcWrites[0]), dc) << preset;
        EXPECT_EQ(firstVidMark(lines), lines.size()) << preset;
        EXPECT_EQ(machine.peekNode(0, 3, 0xDC), dc) << preset;
    }
}

// The NB VIDs: D18F6x90 unchanged, D18F3xDC changed; D18F6x90 gets bit 30 before the
// boost and extended registers go back.
TEST(RegisterBackupFamilies, SornPirkMarkAnNBVidChangeBeforeTheRegisterWrites)
{
    for (const std::string preset : {"sorn", "pirk"}) {
        SimSystem system(QString::fromStdString(preset));
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        const uint32_t dc = machine.peekNode(0, 3, 0xDC);
        machine.pokeNode(0, 3, 0xDC, dc ^ (0x3u << 12));
        machine.clearTrace();
        backup->restore();
        const std::vector<std::string> lines = accessLines(machine);
        const size_t mark = firstVidMark(lines);
        const size_t boost = indexOf(lines, "R pci 4:15C");
        ASSERT_LT(mark, boost) << preset;
        EXPECT_LT(mark, indexOf(lines, "W pci 4:110")) << preset;
    }
}

TEST(RegisterBackupFamilies, SornPirkLeaveTheVidMarkAloneWhenTheVidsAreUnchanged)
{
    SimSystem system("sorn");
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    system.machine().clearTrace();
    backup->restore();
    const std::vector<std::string> lines = accessLines(system.machine());
    EXPECT_GT(firstVidMark(lines), indexOf(lines, "W pci 4:110"));
}

// NBP1 current at backup: the request asks for NBP1 (bits 29 and 28), then bit 28 goes back
// to its saved value; the status keeps the restored value until the request settles.
TEST(RegisterBackupFamilies, SornRequestsTheNBPStateThatWasCurrent)
{
    for (bool savedBit28 : {false, true}) {
        sim::Profile profile = sim::Profile::preset("sorn");
        profile.setNodePciAll(6, 0x98, F6x98_NBP1_CURRENT);
        profile.setNodePciAll(6, 0x90, 0x80002410u | (savedBit28 ? F6x90_BIT28 | F6x90_BIT29 : 0));
        SimSystem system(profile);
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        machine.pokeNode(0, 6, 0x98, 0);
        machine.clearTrace();
        backup->restore();
        std::vector<std::string> writes = matching(accessLines(machine), "W pci 6:090");
        ASSERT_GE(writes.size(), 3u);
        writes.erase(writes.begin(), writes.end() - 2);
        const uint32_t request = uint32_t(std::stoul(writes[0].substr(writes[0].find("= ") + 2), nullptr, 16));
        const uint32_t last = uint32_t(std::stoul(writes[1].substr(writes[1].find("= ") + 2), nullptr, 16));
        EXPECT_EQ(request & (F6x90_BIT29 | F6x90_BIT28), F6x90_BIT29 | F6x90_BIT28);
        EXPECT_EQ((last & F6x90_BIT28) != 0, savedBit28);
        EXPECT_EQ(machine.peekNode(0, 6, 0x98) & F6x98_NBP1_CURRENT, F6x98_NBP1_CURRENT);
        settle(machine);
        EXPECT_EQ(machine.peekNode(0, 6, 0x98) & F6x98_NBP1_CURRENT, F6x98_NBP1_CURRENT);
    }
}

TEST(RegisterBackupFamilies, SornPirkSkipTheNBTableWithoutNBPStates)
{
    for (bool nbPStates : {true, false}) {
        sim::Profile profile = sim::Profile::preset("sorn");
        profile.setNodePciAll(6, 0x90, nbPStates ? 0x80002410u : 0x00002410u);
        SimSystem system(profile);
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        system.machine().clearTrace();
        backup->restore();
        const std::vector<std::string> lines = accessLines(system.machine());
        // The NB table writes NBP0 into D18F3xDC before the VID check reads it.
        const size_t tableWrite = indexOf(lines, "W pci 3:0DC");
        const size_t boost = indexOf(lines, "R pci 4:15C");
        EXPECT_EQ(tableWrite < boost, nbPStates);
    }
}

TEST(RegisterBackupFamilies, SornBackupLogLines)
{
    SimSystem system("sorn");
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    CapturedDebugLog log;
    backup->backup();
    std::vector<std::string> expected = {"Backing up node 0", "Backing up 0x3 0xa0", "Backing up 0x3 0xd8",
                                         "Backing up 0x3 0xdc", "Backing up 0x4 0x15c", "Backing up 0x4 0x110"};
    for (int cpu = 0; cpu < 4; ++cpu) {
        expected.push_back("Backing up CPU " + std::to_string(cpu));
        for (const char* msr : {"0xc0010064", "0xc0010065", "0xc0010066", "0xc0010067", "0xc0010068", "0xc0010069",
                                "0xc001006a", "0xc001006b", "0xc0010015"})
            expected.push_back(std::string("Backing up ") + msr);
    }
    EXPECT_EQ(log.lines(), expected);
}

TEST(RegisterBackupFamilies, OnlySornAndPirkLog)
{
    for (const std::string preset : {"taly", "brix", "cadi", "mure"}) {
        SimSystem system(QString::fromStdString(preset));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        CapturedDebugLog log;
        backup->backup();
        backup->restore();
        EXPECT_TRUE(log.lines().empty()) << preset;
    }
}

TEST(RegisterBackupFamilies, CadiRestoresFunction4ThenFunction5ThenFunction3)
{
    SimSystem system("cadi");
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    system.machine().clearTrace();
    backup->restore();
    std::vector<std::string> writes;
    for (const std::string& line : matching(accessLines(system.machine()), "W pci"))
        writes.push_back(line.substr(line.find("pci ") + 4, 5));
    EXPECT_EQ(writes, (std::vector<std::string>{"4:110", "4:15C", "4:16C", "5:160", "5:164", "5:168", "5:16C", "5:170",
                                                "5:174", "3:0D4", "3:0D8", "3:0DC"}));
}

TEST(RegisterBackupFamilies, MureSavesBit30OfEachControllerAndLeavesController1Selected)
{
    SimSystem system("mure");
    sim::Machine& machine = system.machine();
    ASSERT_EQ(machine.peekNode(0, 1, 0x10C) & 1u, 0u);
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    backup->backup();
    EXPECT_EQ(machine.peekNode(0, 1, 0x10C) & 1u, 1u);
    // Controller 0 held bit 30 clear, controller 1 set: flip both, and the restore puts each
    // back in its own copy.
    machine.pokeNode(0, 2, 0x2E0, machine.peekNode(0, 2, 0x2E0) | F2x2E0_BIT30);
    pokeController1(machine, peekController1(machine) & ~F2x2E0_BIT30);
    backup->restore();
    EXPECT_EQ(machine.peekNode(0, 2, 0x2E0) & F2x2E0_BIT30, 0u);
    EXPECT_EQ(peekController1(machine) & F2x2E0_BIT30, F2x2E0_BIT30);
    EXPECT_EQ(machine.peekNode(0, 1, 0x10C) & 1u, 1u);
}

namespace {

constexpr uint32_t C001_0065 = 0xC0010065u;
constexpr uint32_t PSTATE_ENABLE = 1u << 31; // high half of a P-state MSR

// The warning a restore logs for one register it could not write back.
std::string notRestored(const std::string& reg, const std::string& where)
{
    return "Register " + reg + " of " + where + " not restored";
}

} // namespace

// At exit a P-state MSR and D18F3xDC differ from their saved values and their writes fail:
// every family that saves them says so, per CPU and per node, and reports the restore failed.
TEST(RegisterBackupFamilies, FailedRestoreWritesAreLoggedPerRegister)
{
    for (const std::string preset : {"vesk", "taly", "sorn", "pirk", "pirk2", "cadi", "mure"}) {
        SimSystem system(QString::fromStdString(preset));
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        const auto& cpus = system.topology().cpus();
        for (const CPU* cpu : cpus)
            machine.pokeMsr(cpu->processorIndex, C001_0065, machine.peekMsr(cpu->processorIndex, C001_0065) ^ (uint64_t(PSTATE_ENABLE) << 32));
        machine.pokeNode(0, 3, 0xDC, machine.peekNode(0, 3, 0xDC) ^ 0x7u);
        machine.addFault(sim::Fault::msr(C001_0065, sim::Access::Write));
        machine.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Write));
        CapturedDebugLog log;
        EXPECT_FALSE(backup->restore()) << preset;
        const std::vector<std::string> lines = log.lines();
        for (const CPU* cpu : cpus)
            EXPECT_EQ(matching(lines, notRestored("C001_0065", "CPU " + std::to_string(cpu->apicId))).size(), 1u)
                << preset << " CPU " << cpu->apicId;
        EXPECT_EQ(matching(lines, notRestored("D18F3xDC", "node 0")).size(), 1u) << preset;
    }
}

// A restore whose every write succeeds warns of nothing.
TEST(RegisterBackupFamilies, CompleteRestoreWarnsOfNothing)
{
    for (const std::string preset : {"vesk", "taly", "sorn", "pirk", "pirk2", "cadi", "mure", "brix"}) {
        SimSystem system(QString::fromStdString(preset));
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        CapturedDebugLog log;
        EXPECT_TRUE(backup->restore()) << preset;
        EXPECT_TRUE(matching(log.lines(), "not restored").empty()) << preset;
        EXPECT_TRUE(matching(log.lines(), "not marked").empty()) << preset;
    }
}

namespace {

struct RestoreWarningCase
{
    const char* what;
    const char* preset;
    std::function<void(sim::Machine&)> before; // after the backup, before the restore
    const char* warning;
};

} // namespace

// Every step of a restore that cannot be done whole leaves its warning in the log.
TEST(RegisterBackupFamilies, RestoreStepsThatFailAreLogged)
{
    const auto changeNbp0Vid = [](sim::Machine& m) { m.pokeNode(0, 3, 0xDC, m.peekNode(0, 3, 0xDC) ^ (0x3u << 12)); };
    // BoostLock was clear at the backup and is set now: the restore must clear it first.
    const auto lockBoostAndFailItsWrites = [](sim::Machine& m) {
        ASSERT_EQ(m.peekNode(0, 4, 0x15C) & (1u << 31), 0u);
        m.pokeNode(0, 4, 0x15C, m.peekNode(0, 4, 0x15C) | (1u << 31));
        m.addFault(sim::Fault::pci(0, 4, 0x15C, sim::Access::Write));
    };
    const std::vector<RestoreWarningCase> cases = {
        {"NB state unread", "sorn",
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read, sim::Fault::Once)); },
         "NB P-state table not restored: an NB P-state register could not be read"},
        {"NB state unread", "pirk",
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read, sim::Fault::Once)); },
         "NB P-state table not restored: an NB P-state register could not be read"},
        {"NB table write", "sorn",
         [](sim::Machine& m) {
             m.pokeNode(0, 3, 0xDC, m.peekNode(0, 3, 0xDC) ^ (0x1u << 20));
             m.addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Write));
         },
         "NB P-state table not restored: writing it failed"},
        {"VID-change mark", "pirk",
         [&changeNbp0Vid](sim::Machine& m) {
             changeNbp0Vid(m);
             m.addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Write));
         },
         "NB VID change not marked: writing D18F6x90 failed"},
        {"NB P-state request", "sorn",
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Write)); },
         "NB P-state not requested back: D18F6x90 could not be updated"},
        {"P-state request", "vesk",
         [](sim::Machine& m) { m.addFault(sim::Fault::msr(C001_0062, sim::Access::Write, 0)); },
         "Register C001_0062 of CPU 0 not restored"},
        {"P-state request", "pirk",
         [](sim::Machine& m) { m.addFault(sim::Fault::msr(C001_0062, sim::Access::Write, 0)); },
         "Register C001_0062 of CPU 0 not restored"},
        {"BoostLock clear", "vesk", lockBoostAndFailItsWrites, "BoostLock of node 0 not cleared: writing D18F4x15C failed"},
        {"BoostLock clear", "sorn", lockBoostAndFailItsWrites, "BoostLock of node 0 not cleared: writing D18F4x15C failed"},
        {"fused view closed", "taly",
         [](sim::Machine& m) { m.addFault(sim::Fault::msr(C001_001F, sim::Access::Write, 0)); },
         "Fused P-state registers of node 0 not restored: NB_CFG bit 33 is not set"},
        {"DRAM controller bit", "mure",
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, 2, 0x2E0, sim::Access::Write)); },
         "D18F2x2E0 bit 30 of DRAM controller 0 not restored"},
        {"extended register", "cadi",
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, 5, 0x170, sim::Access::Write)); },
         "Register D18F5x170 of node 0 not restored"},
    };
    for (const RestoreWarningCase& c : cases) {
        SimSystem system(c.preset);
        sim::Machine& machine = system.machine();
        std::unique_ptr<RegisterBackup> backup(makeBackup(system));
        backup->backup();
        c.before(machine);
        CapturedDebugLog log;
        EXPECT_FALSE(backup->restore()) << c.preset << ": " << c.what;
        EXPECT_EQ(matching(log.lines(), c.warning).size(), 1u) << c.preset << ": " << c.what;
    }
}

// The fused registers that a closed view hides are not saved, and the backup says so.
TEST(RegisterBackupFamilies, TalyLogsFusedRegistersItCouldNotSave)
{
    SimSystem system("taly");
    system.machine().addFault(sim::Fault::msr(C001_001F, sim::Access::Write, 0, sim::Fault::Once));
    std::unique_ptr<RegisterBackup> backup(makeBackup(system));
    CapturedDebugLog log;
    backup->backup();
    EXPECT_EQ(matching(log.lines(), "Fused P-state registers of node 0 not saved: NB_CFG bit 33 is not set").size(), 1u);
}
