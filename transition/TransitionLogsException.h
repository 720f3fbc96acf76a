#ifndef VANTREL_TRANSITION_TRANSITIONLOGSEXCEPTION_H
#define VANTREL_TRANSITION_TRANSITIONLOGSEXCEPTION_H

#include <stdexcept>
#include <string>

// A run directory, header, table dump or log that cannot be made or read; the text is the
// message shown to the user.
class TransitionLogsException : public std::runtime_error
{
public:
    explicit TransitionLogsException(const std::string& message);
};

#endif
