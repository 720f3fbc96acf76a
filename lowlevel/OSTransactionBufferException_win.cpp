/*
 * Fixes the message that what() returns for this exception.
 */
#include "lowlevel/OSTransactionBufferException_win.h"

OSTransactionBufferException_win::OSTransactionBufferException_win()
    : std::runtime_error("Could not open Tools Driver interace")
{
}
