#ifndef VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCYERROR_H
#define VANTREL_TRANSITION_CPUEFFECTIVEFREQUENCYERROR_H

#include <stdexcept>
#include <string>

// An effective-frequency meter could not be set up or sampled; the text says which step.
class CPUEffectiveFrequencyError : public std::runtime_error
{
public:
    explicit CPUEffectiveFrequencyError(const std::string& message);
};

#endif
