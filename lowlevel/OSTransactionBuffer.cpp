/*
 * Defines the virtual destructor that lets implementations be deleted through OSTransactionBuffer
 * pointers.
 */
#include "lowlevel/OSTransactionBuffer.h"

OSTransactionBuffer::~OSTransactionBuffer() = default;
