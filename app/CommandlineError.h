#ifndef VANTREL_APP_COMMANDLINEERROR_H
#define VANTREL_APP_COMMANDLINEERROR_H

#include <stdexcept>
#include <string>

// A wrong command-line option, or a request for the help page (empty message). The entry
// point shows the command-line dialog with it and ends the program.
class CommandlineError : public std::runtime_error
{
public:
    explicit CommandlineError(const std::string& message);
};

#endif
