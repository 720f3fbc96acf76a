/*
 * Decodes single AML elements from a byte array that it points to but does not copy, so the array
 * must outlive the reader. Composite reads walk a local cursor through the package length and
 * integer helpers and store it in the caller's position only once the whole element is decoded.
 * Reads can therefore be chained on one position variable.
 */
#include "lowlevel/AmlReader.h"

#include <cstring>

namespace {
// Bits [7:6] of a package length's lead byte count the bytes that follow it.
constexpr unsigned PKG_LENGTH_FOLLOW_SHIFT = 6;
constexpr uint64_t AML_ONES_VALUE = ~uint64_t(0);
}

AmlReader::AmlReader(const unsigned char* data, uint32_t length)
    : m_data(data), m_length(data ? length : 0)
{
}

bool AmlReader::byteAt(uint32_t pos, unsigned char& value) const
{
    if (pos >= m_length)
        return false;
    value = m_data[pos];
    return true;
}

bool AmlReader::readLittleEndian(uint32_t pos, uint32_t size, uint64_t& value) const
{
    // Testing the position first keeps the subtraction from wrapping; comparing pos + size with
    // the length could overflow.
    if (pos >= m_length || size > m_length - pos)
        return false;
    value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(m_data[pos + i]) << (8 * i);
    return true;
}

bool AmlReader::isNameDefinition(uint32_t pos, const char* name) const
{
    if (pos >= m_length || uint32_t(1 + NAME_LENGTH) > m_length - pos)
        return false;
    return m_data[pos] == AML_NAME_OP && std::memcmp(m_data + pos + 1, name, NAME_LENGTH) == 0;
}

bool AmlReader::skipPackageLength(uint32_t& pos) const
{
    unsigned char lead = 0;
    if (!byteAt(pos, lead))
        return false;
    // The encoded length is stepped over, not decoded. A lead byte of 0x41 has 1 in its top two
    // bits, so the position moves by 2; 0x0A has 0 there and moves it by 1.
    const uint32_t follow = lead >> PKG_LENGTH_FOLLOW_SHIFT;
    if (follow >= m_length - pos)
        return false;
    pos += 1 + follow;
    return true;
}

bool AmlReader::readPackageHeader(uint32_t& pos, uint32_t& elementCount) const
{
    unsigned char opcode = 0;
    if (!byteAt(pos, opcode))
        return false;
    uint32_t cursor = pos + 1;
    if (opcode != AML_PACKAGE_OP && opcode != AML_VAR_PACKAGE_OP)
        return false;
    if (!skipPackageLength(cursor))
        return false;
    // A plain package stores its count as one raw byte, a variable package as an AML integer of up
    // to 64 bits, hence the limit of 255 before narrowing.
    if (opcode == AML_PACKAGE_OP) {
        unsigned char count = 0;
        if (!byteAt(cursor, count))
            return false;
        elementCount = count;
        pos = cursor + 1;
        return true;
    }
    uint64_t count = 0;
    if (!readInteger(cursor, count) || count > 0xFF)
        return false;
    elementCount = static_cast<uint32_t>(count);
    pos = cursor;
    return true;
}

bool AmlReader::readIntegerNoMove(uint32_t pos, uint64_t& value, uint32_t& size) const
{
    unsigned char prefix = 0;
    if (!byteAt(pos, prefix))
        return false;
    switch (prefix) {
    case AML_ZERO_OP:
        value = 0;
        size = 1;
        return true;
    case AML_ONE_OP:
        value = 1;
        size = 1;
        return true;
    case AML_ONES_OP:
        value = AML_ONES_VALUE;
        size = 1;
        return true;
    // The size includes the prefix byte, because readInteger adds it to the position as it stands.
    case AML_BYTE_PREFIX:
        size = 2;
        return readLittleEndian(pos + 1, 1, value);
    case AML_WORD_PREFIX:
        size = 3;
        return readLittleEndian(pos + 1, 2, value);
    case AML_DWORD_PREFIX:
        size = 5;
        return readLittleEndian(pos + 1, 4, value);
    case AML_QWORD_PREFIX:
        size = 9;
        return readLittleEndian(pos + 1, 8, value);
    default:
        return false;
    }
}

bool AmlReader::readInteger(uint32_t& pos, uint64_t& value) const
{
    uint64_t result = 0;
    uint32_t size = 0;
    if (!readIntegerNoMove(pos, result, size))
        return false;
    value = result;
    pos += size;
    return true;
}

bool AmlReader::readBuffer(uint32_t& pos, std::vector<unsigned char>& bytes) const
{
    unsigned char opcode = 0;
    if (!byteAt(pos, opcode) || opcode != AML_BUFFER_OP)
        return false;
    uint32_t cursor = pos + 1;
    uint64_t size = 0;
    if (!skipPackageLength(cursor) || !readInteger(cursor, size))
        return false;
    // The size is compared as 64 bits before it is narrowed, so an Ones size is refused. A cursor
    // exactly at the end passes with size 0 and gives an empty buffer.
    if (cursor > m_length || size > m_length - cursor)
        return false;
    bytes.assign(m_data + cursor, m_data + cursor + size);
    pos = cursor + static_cast<uint32_t>(size);
    return true;
}
