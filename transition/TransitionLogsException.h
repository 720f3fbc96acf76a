#ifndef TRANSITION_TRANSITIONLOGSEXCEPTION_H
#define TRANSITION_TRANSITIONLOGSEXCEPTION_H

#include <stdexcept>
#include <string>

// Failure to prepare or merge the logs of a logged run; the text is shown to the user.
class TransitionLogsException : public std::runtime_error
{
public:
    explicit TransitionLogsException(const std::string& message) : std::runtime_error(message) {}
};

#endif
