#ifndef VANTREL_PSTATES_PSTATEENUMERATOREXCEPTION_H
#define VANTREL_PSTATES_PSTATEENUMERATOREXCEPTION_H

#include <stdexcept>
#include <string>

// A CPU, compute unit or node without a blank P-state or table.
class PStateEnumeratorException : public std::runtime_error
{
public:
    explicit PStateEnumeratorException(const std::string& message);
};

#endif
