#ifndef VANTREL_FEATURES_HTCREGISTERDESCRIPTOR_H
#define VANTREL_FEATURES_HTCREGISTERDESCRIPTOR_H

#include <cstdint>

// Four bytes that describe a hardware thermal control value; made without register access.
class HTCRegisterDescriptor
{
public:
    HTCRegisterDescriptor(uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3);

    uint8_t bytes[4];
};

#endif
