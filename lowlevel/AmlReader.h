#ifndef VANTREL_LOWLEVEL_AMLREADER_H
#define VANTREL_LOWLEVEL_AMLREADER_H

#include <cstdint>
#include <vector>

// Bounds-checked reads of the few AML encodings that firmware P-state objects use.
// The bytes come from firmware tables and are untrusted: every read checks that it stays
// inside the table and reports false otherwise, leaving the position where it was.
class AmlReader
{
public:
    static constexpr unsigned char AML_ZERO_OP = 0x00;
    static constexpr unsigned char AML_ONE_OP = 0x01;
    static constexpr unsigned char AML_NAME_OP = 0x08;
    static constexpr unsigned char AML_BYTE_PREFIX = 0x0A;
    static constexpr unsigned char AML_WORD_PREFIX = 0x0B;
    static constexpr unsigned char AML_DWORD_PREFIX = 0x0C;
    static constexpr unsigned char AML_QWORD_PREFIX = 0x0E;
    static constexpr unsigned char AML_BUFFER_OP = 0x11;
    static constexpr unsigned char AML_PACKAGE_OP = 0x12;
    static constexpr unsigned char AML_VAR_PACKAGE_OP = 0x13;
    static constexpr unsigned char AML_ONES_OP = 0xFF;
    static constexpr int NAME_LENGTH = 4;

    AmlReader(const unsigned char* data, uint32_t length);

    uint32_t length() const { return m_length; }

    // NameOp followed at once by the four-character name.
    bool isNameDefinition(uint32_t pos, const char* name) const;

    // A package (or variable package) opcode, its package length and its element count.
    bool readPackageHeader(uint32_t& pos, uint32_t& elementCount) const;

    // Zero, One, Ones or a byte, word, dword or qword constant.
    bool readInteger(uint32_t& pos, uint64_t& value) const;

    // A buffer opcode, its package length, its size integer and that many bytes.
    bool readBuffer(uint32_t& pos, std::vector<unsigned char>& bytes) const;

    // Scans the whole table for definitions of `name` and decodes each as a package of
    // entries with `decodeEntry(reader, pos, entry)`. Every definition found yields one
    // object, in table order; a definition that cannot be decoded completely (an element
    // in an encoding not understood, or a package running past the table) yields an empty
    // object, so that the objects after it keep their places.
    template <class Entry, class DecodeEntry>
    void collectObjects(const char* name, DecodeEntry decodeEntry,
                        std::vector<std::vector<Entry>>& objects) const
    {
        uint32_t pos = 0;
        while (pos < m_length) {
            if (!isNameDefinition(pos, name)) {
                ++pos;
                continue;
            }
            uint32_t cursor = pos + 1 + NAME_LENGTH;
            std::vector<Entry> entries;
            if (decodeObject(cursor, decodeEntry, entries)) {
                objects.push_back(entries);
                pos = cursor;
            } else {
                objects.push_back(std::vector<Entry>());
                pos += 1 + NAME_LENGTH;
            }
        }
    }

private:
    template <class Entry, class DecodeEntry>
    bool decodeObject(uint32_t& pos, DecodeEntry decodeEntry, std::vector<Entry>& entries) const
    {
        uint32_t count = 0;
        if (!readPackageHeader(pos, count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            Entry entry;
            if (!decodeEntry(*this, pos, entry))
                return false;
            entries.push_back(entry);
        }
        return true;
    }

    bool byteAt(uint32_t pos, unsigned char& value) const;
    bool readLittleEndian(uint32_t pos, uint32_t size, uint64_t& value) const;
    bool skipPackageLength(uint32_t& pos) const;
    bool readIntegerNoMove(uint32_t pos, uint64_t& value, uint32_t& size) const;

    const unsigned char* m_data;
    uint32_t m_length;
};

#endif
