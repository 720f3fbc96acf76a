#ifndef VANTREL_PSTATES_PSTATEERROR_H
#define VANTREL_PSTATES_PSTATEERROR_H

#include <stdexcept>
#include <string>

// A P-state model failure; what() is the user-visible message.
class PStateError : public std::runtime_error
{
public:
    explicit PStateError(const std::string& message);
};

#endif
