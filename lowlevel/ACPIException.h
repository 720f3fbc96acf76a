#ifndef VANTREL_LOWLEVEL_ACPIEXCEPTION_H
#define VANTREL_LOWLEVEL_ACPIEXCEPTION_H

#include <stdexcept>

// A firmware table pointer that had to be followed was 0.
class ACPIException : public std::runtime_error
{
public:
    ACPIException();
};

#endif
