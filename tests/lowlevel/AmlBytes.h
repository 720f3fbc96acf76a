/*
 * Assembles AML from the inside out: integers and buffers go into packages, packages into names,
 * and names into a definition block. The length of an element is written in front of its content,
 * so the content has to be complete before it is wrapped. Each maker returns plain bytes that can
 * be joined with hand-written ones, which is how tests produce malformed or unusual objects.
 * Arguments are not checked, so the limits of the one-byte counts are the caller's to keep.
 */
#ifndef VANTREL_TESTS_LOWLEVEL_AMLBYTES_H
#define VANTREL_TESTS_LOWLEVEL_AMLBYTES_H

// A tiny AML assembler for decoder tests: byte vectors for names, integers in a chosen
// encoding, packages and buffers, and a definition-block header around them.

#include <cstdint>
#include <string>
#include <vector>

namespace amlbytes {

typedef std::vector<unsigned char> Bytes;

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

enum class Enc { Auto, Byte, Word, DWord, QWord };

inline Bytes integer(uint64_t value, Enc enc = Enc::DWord)
{
    // Picks the shortest form: 0 and 1 become a single opcode byte without a prefix, while 0x100
    // becomes 0B 00 01. An encoding the caller names is used as it is, and drops the high bytes of
    // a value too wide for it.
    if (enc == Enc::Auto) {
        if (value == 0)
            return {0x00};
        if (value == 1)
            return {0x01};
        enc = value <= 0xFF ? Enc::Byte : value <= 0xFFFF ? Enc::Word
            : value <= 0xFFFFFFFFu ? Enc::DWord : Enc::QWord;
    }
    unsigned char prefix = 0x0C;
    int size = 4;
    switch (enc) {
    case Enc::Byte: prefix = 0x0A; size = 1; break;
    case Enc::Word: prefix = 0x0B; size = 2; break;
    case Enc::DWord: prefix = 0x0C; size = 4; break;
    case Enc::QWord: prefix = 0x0E; size = 8; break;
    default: break;
    }
    Bytes out{prefix};
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// PkgLength covering `body` bytes plus the length encoding itself; `minFollow` forces a
// longer encoding than needed (bits [7:6] of the lead byte).
inline Bytes pkgLength(size_t body, int minFollow = 0)
{
    for (int follow = minFollow; follow <= 3; ++follow) {
        // The length counts its own bytes, so the total grows with the form tried. A body of 62
        // gives 63 and fits one byte; a body of 63 would give 64, so it takes two bytes and
        // becomes 65, written 41 04.
        const size_t total = body + 1 + follow;
        if (follow == 0 && total < 0x40)
            return {static_cast<unsigned char>(total)};
        if (follow > 0 && total < (size_t(1) << (4 + 8 * follow))) {
            Bytes out{static_cast<unsigned char>((follow << 6) | (total & 0x0F))};
            for (int i = 0; i < follow; ++i)
                out.push_back(static_cast<unsigned char>(total >> (4 + 8 * i)));
            return out;
        }
    }
    // No form holds the total, or minFollow was above 3; the caller gets no length bytes at all.
    return {};
}

inline Bytes package(const std::vector<Bytes>& elements, int minFollow = 0)
{
    // The count is a single byte, so a package can have at most 255 elements here.
    Bytes body{static_cast<unsigned char>(elements.size())};
    for (const Bytes& e : elements)
        body.insert(body.end(), e.begin(), e.end());
    return cat({{0x12}, pkgLength(body.size(), minFollow), body});
}

inline Bytes buffer(const Bytes& content)
{
    // The size is written as a byte integer, which limits the content to 255 bytes. Empty content
    // gives 11 03 0A 00.
    Bytes body = cat({integer(content.size(), Enc::Byte), content});
    return cat({{0x11}, pkgLength(body.size()), body});
}

inline Bytes name(const std::string& nameSeg, const Bytes& value)
{
    // The name is neither padded nor cut, so pass exactly four characters.
    return cat({{0x08}, Bytes(nameSeg.begin(), nameSeg.end()), value});
}

inline Bytes pssEntry(const std::vector<uint64_t>& values, Enc enc = Enc::DWord)
{
    std::vector<Bytes> elements;
    for (uint64_t v : values)
        elements.push_back(integer(v, enc));
    return package(elements);
}

inline Bytes le(uint64_t value, int size)
{
    Bytes out;
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

inline Bytes xpssEntry(const std::vector<uint32_t>& integers, uint64_t control, uint64_t status,
                       int bufferSize = 8)
{
    std::vector<Bytes> elements;
    for (uint32_t v : integers)
        elements.push_back(integer(v));
    elements.push_back(buffer(le(control, bufferSize)));
    elements.push_back(buffer(le(status, bufferSize)));
    // The last two buffers, ControlMask and StatusMask in the decoded entry, are zero but keep the
    // chosen size.
    elements.push_back(buffer(le(0, bufferSize)));
    elements.push_back(buffer(le(0, bufferSize)));
    return package(elements);
}

// A definition block: 36-byte header with signature and length, then the AML.
inline Bytes definitionBlock(const std::string& signature, const Bytes& aml)
{
    Bytes out(36, 0);
    // Reads four characters without a check, so the signature must have at least that many.
    std::copy(signature.begin(), signature.begin() + 4, out.begin());
    const uint32_t length = static_cast<uint32_t>(36 + aml.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<unsigned char>(length >> (8 * i));
    out.insert(out.end(), aml.begin(), aml.end());
    return out;
}

}  // namespace amlbytes

#endif
