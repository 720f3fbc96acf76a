#include "features/CPUBoostSettingsFactorySorn.h"

#include "features/CPUBoostSettingsSorn.h"

CPUBoostSettingsSorn* CPUBoostSettingsFactorySorn::s_instance = nullptr;

CPUBoostSettingsFactorySorn::CPUBoostSettingsFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

CPUBoostSettings* CPUBoostSettingsFactorySorn::create(const CPUBoostSettingsParams& params)
{
    // Made on the first request and kept until exit; every caller shares it.
    if (!s_instance)
        s_instance = new CPUBoostSettingsSorn(params.systemAccessor);
    return s_instance;
}

void CPUBoostSettingsFactorySorn::resetForTests()
{
    delete s_instance;
    s_instance = nullptr;
}

static CPUBoostSettingsFactorySorn cpuBoostSettingsFactorySorn;
