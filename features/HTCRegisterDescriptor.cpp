/*
 * Stores the four bytes in argument order, without checking them.
 */
#include "features/HTCRegisterDescriptor.h"

HTCRegisterDescriptor::HTCRegisterDescriptor(uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3)
    : bytes{byte0, byte1, byte2, byte3}
{
}
