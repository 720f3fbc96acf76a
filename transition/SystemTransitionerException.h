#ifndef VANTREL_TRANSITION_SYSTEMTRANSITIONEREXCEPTION_H
#define VANTREL_TRANSITION_SYSTEMTRANSITIONEREXCEPTION_H

#include <stdexcept>
#include <string>

// The coordinator cannot be built or cannot do what it was asked; the text is the message
// shown to the user.
class SystemTransitionerException : public std::runtime_error
{
public:
    explicit SystemTransitionerException(const std::string& message);
};

#endif
