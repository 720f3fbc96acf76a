/*
 * Answers summary questions from state that a subclass fills in, and words processor lists for
 * messages.
 */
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
    // Goes by the units actually built, so a Cadi under a hypervisor answers false.
    return !m_computeUnits.empty();
}

std::string CPUTopology::processorNumbersText(const std::vector<int>& indexes)
{
    std::string text = indexes.size() == 1 ? "processor number " : "processor numbers ";
    for (size_t i = 0; i < indexes.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(indexes[i]);
    return text;
}
