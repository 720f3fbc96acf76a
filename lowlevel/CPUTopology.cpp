#include "lowlevel/CPUTopology.h"

CPUTopology::CPUTopology()
    : m_complete(false), m_hypervisorPresent(false)
{
}

CPUTopology::~CPUTopology() = default;

bool CPUTopology::isComplete() const
{
    return m_complete;
}

bool CPUTopology::hasComputeUnits() const
{
    return !m_computeUnits.empty();
}
