#include "features/CPUBoostSettingsFactoryCadi.h"

#include "features/CPUBoostSettingsCadi.h"

CPUBoostSettingsCadi* CPUBoostSettingsFactoryCadi::s_instance = nullptr;

CPUBoostSettingsFactoryCadi::CPUBoostSettingsFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

CPUBoostSettings* CPUBoostSettingsFactoryCadi::create(const CPUBoostSettingsParams& params)
{
    // Made on the first request and kept until exit; every caller shares it.
    if (!s_instance)
        s_instance = new CPUBoostSettingsCadi(params.systemAccessor);
    return s_instance;
}

void CPUBoostSettingsFactoryCadi::resetForTests()
{
    delete s_instance;
    s_instance = nullptr;
}

static CPUBoostSettingsFactoryCadi cpuBoostSettingsFactoryCadi;
