#include "tests/pstates/VeskTestSystem.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

// Family 10h model 0Ah: revision index 4, the one with boosted P-states.
// The vesk preset with every register the P-state model reads stated here: family 10h
// model 0Ah (revision index 4, the one with boosted P-states), one boosted state, COFVID
// limits, NB FID, "PState Max Value" and the fused P-state registers.
const char* const VESK_PROFILE = R"({
  "base": "vesk",
  "name": "vesk-pstates-test",
  "cpuid": {
    "00000001": ["00100FA0", "00040800", "00802009", "178BFBFF"],
    "80000007": ["00000000", "00000000", "00000000", "000001F9"]
  },
  "msrs": {
    "C0010064": "8000004B3E001812",
    "C0010065": "8000004B3E00200C",
    "C0010066": "800000323E003405",
    "C0010067": "800000323E004400",
    "C0010068": "800000323E005840",
    "C0010071": "004500603E01200C"
  },
  "nodePci": {
    "F3xD4": "00000026",
    "F3xDC": "00000400",
    "F4x15C": "00000004",
    "F4x1E0": "08003812",
    "F4x1E4": "0800200C",
    "F4x1E8": "08003405",
    "F4x1EC": "08004400",
    "F4x1F0": "00005840",
    "F4x1F4": "00001234"
  },
  "extendedConfig": { "route": "cf8" },
  "acpi": { "pss": false, "xpss": false }
})";

void setCpuCount(QJsonObject& document, int cpuCount)
{
    QJsonArray apicIds;
    for (int i = 0; i < cpuCount; ++i)
        apicIds.append(i);
    document.insert("cpuCount", cpuCount);
    document.insert("apicIds", apicIds);
    QJsonObject os;
    os.insert("processorCount", cpuCount);
    document.insert("os", os);
    // CPUID 8000_0008h ECX[7:0]: cores per package minus one.
    QJsonObject cpuid = document.value("cpuid").toObject();
    cpuid.insert("80000008", QJsonArray{"00003030", "00000000",
                                        QString::number(0x2000 + cpuCount - 1, 16), "00000000"});
    document.insert("cpuid", cpuid);
}

} // namespace

sim::Profile VeskTestSystem::veskProfile(int cpuCount)
{
    QJsonObject document = QJsonDocument::fromJson(VESK_PROFILE).object();
    setCpuCount(document, cpuCount);
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    if (!profile.isValid())
        throw std::runtime_error("vesk test profile: " + error.toStdString());
    return profile;
}

sim::Profile VeskTestSystem::veskAcpiProfile(int cpuCount)
{
    QJsonObject document = QJsonDocument::fromJson(VESK_PROFILE).object();
    setCpuCount(document, cpuCount);
    QJsonObject acpi;
    acpi.insert("pss", true);
    acpi.insert("xpss", true);
    document.insert("acpi", acpi);
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    if (!profile.isValid())
        throw std::runtime_error("vesk-acpi test profile: " + error.toStdString());
    return profile;
}

VeskTestSystem::VeskTestSystem(const sim::Profile& profile)
    : m_platform(profile, SimulatedPlatform::DriverPCIOnly)
{
}

VeskTestSystem::~VeskTestSystem() {}

const CPU* VeskTestSystem::cpu(int index) const
{
    return m_platform.topology().cpus().at(index);
}

std::string VeskTestSystem::sourceDir()
{
    // Not __FILE__: a compiler cache may record it relative to the build directory.
    return std::string(VANTREL_SOURCE_DIR) + "/tests/pstates";
}
