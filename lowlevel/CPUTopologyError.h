#ifndef VANTREL_LOWLEVEL_CPUTOPOLOGYERROR_H
#define VANTREL_LOWLEVEL_CPUTOPOLOGYERROR_H

#include <stdexcept>
#include <string>

// The topology cannot be built; the text is the message the user sees.
class CPUTopologyError : public std::runtime_error
{
public:
    explicit CPUTopologyError(const std::string& message);
};

#endif
