/*
 * Puts a simulated platform under the real transition code and gives tests easy access to its
 * parts. A profile, either a preset or one adjusted by veskProfile(), sets up the platform; CPUs
 * come from its topology, and the P-state tables are built from its accessor on first use and then
 * kept. The recorded accesses are turned into text lines that tests can compare.
 */
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateVesk.h"

#include <cstdio>
#include <stdexcept>

SimSystem::SimSystem(const sim::Profile& profile)
    : m_platform(profile)
{
}

// Only the plain vesk preset gets the fixed register values of veskProfile(); other names, such as
// vesk-2node, are loaded as they are.
SimSystem::SimSystem(const QString& preset)
    : SimSystem(preset == "vesk" ? veskProfile() : sim::Profile::preset(preset))
{
}

SimSystem::~SimSystem()
{
    // The tables were created with a pointer to the platform's accessor, so they go while the
    // platform still exists.
    m_tables.reset();
}

sim::Profile SimSystem::veskProfile(int cpuCount, int model)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    if (!profile.isValid())
        throw std::runtime_error("vesk preset missing");
    // The registers the access traces of the tests show, stated here rather than taken
    // from whatever the preset holds: COF/VID status in P0, NB FID.
    profile.setMsr(0xC0010071u, 0x000000003E01200Cull);
    profile.setNodePciAll(3, 0xD4, 0x00000F00u);
    // Numbering continues at 4, so a count of 6 adds CPUs 4 and 5 and a count of 4 adds none.
    for (int i = 4; i < cpuCount; ++i)
        profile.addCpu(i, i);
    profile.os.processorCount = cpuCount;
    profile.os.processMask = 0;
    if (model != 0x0A) {
        sim::CpuidLeaf leaf = profile.cpus.front().cpuid[1];
        // Bits 4 to 7 of EAX in CPUID leaf 1 hold the base model. For model 9 they are cleared and
        // set to 0x90; the rest of EAX stays.
        leaf.eax = (leaf.eax & ~0xF0u) | (static_cast<uint32_t>(model & 0xF) << 4);
        profile.setCpuid(1, leaf);
    }
    return profile;
}

sim::VeskModel& SimSystem::model()
{
    // A reference cast throws std::bad_cast if the machine runs another model.
    return dynamic_cast<sim::VeskModel&>(m_platform.machine().model());
}

const CPU* SimSystem::cpu(int index) const
{
    // A negative index becomes a huge size_t, so at() throws for it as well.
    return m_platform.topology().cpus().at(static_cast<size_t>(index));
}

CorePStateTable::CorePStateTableList& SimSystem::tables()
{
    if (!m_tables) {
        m_tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            m_platform.accessor(), CorePStateTableListFactoryParam(&m_platform.accessor(), CorePStateTable::Msr, true, false)));
        if (!m_tables)
            throw std::runtime_error("no P-state tables");
    }
    return *m_tables;
}

CorePStateVesk& SimSystem::pstate(int cpu, int tableIndex)
{
    // Both indices are range checked, and a P-state of another family throws instead of being
    // misread.
    return dynamic_cast<CorePStateVesk&>(*tables().at(static_cast<size_t>(cpu))->pstates.at(static_cast<size_t>(tableIndex)));
}

std::vector<std::string> SimSystem::traceLines(int cpu) const
{
    std::vector<std::string> lines;
    for (const sim::TraceEntry& e : m_platform.machine().trace()) {
        // A negative cpu keeps all CPUs and spaces; otherwise only that CPU's MSR accesses remain,
        // without PCI or ioctl lines.
        if (cpu >= 0 && (e.space != sim::Space::Msr || e.cpu != cpu))
            continue;
        char text[96];
        const char* rw = e.write ? "W" : "R";
        const char* failed = e.ok ? "" : " failed";
        if (e.space == sim::Space::Msr) {
            std::snprintf(text, sizeof text, "%s msr %08X = %llX%s", rw, e.reg, static_cast<unsigned long long>(e.value), failed);
        } else if (e.space == sim::Space::Pci) {
            // Gives lines such as "W pci 4:15C = 4". The node is not part of the text.
            std::snprintf(text, sizeof text, "%s pci %d:%X = %llX%s", rw, e.function, e.reg & 0xFFF,
                          static_cast<unsigned long long>(e.value), failed);
        } else if (e.space == sim::Space::Ioctl) {
            std::snprintf(text, sizeof text, "%s ioctl %08X = %llX%s", rw, e.reg, static_cast<unsigned long long>(e.value), failed);
        } else {
            continue;
        }
        lines.push_back(text);
    }
    return lines;
}
