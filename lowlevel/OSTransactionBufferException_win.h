#ifndef VANTREL_LOWLEVEL_OSTRANSACTIONBUFFEREXCEPTION_WIN_H
#define VANTREL_LOWLEVEL_OSTRANSACTIONBUFFEREXCEPTION_WIN_H

#include <stdexcept>

// The batch buffer could not open its driver connection.
class OSTransactionBufferException_win : public std::runtime_error
{
public:
    OSTransactionBufferException_win();
};

#endif
