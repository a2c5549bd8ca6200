/*
 * Bounds-checked reads from a borrowed buffer and appends to a byte vector, in little-endian or
 * big-endian order. Every reader method checks the bytes left before it reads, so a short buffer
 * raises WireError. Wider values are built from two narrower ones: the low half first for
 * little-endian, the high half first for big-endian.
 */
#include "tdsserver/Bytes.h"

#include <cstring>

namespace tds {

void ByteReader::need(std::size_t n) const
{
    // Compares against the bytes left rather than adding n to the position, so a very large n
    // cannot wrap around.
    if (n > size_ - pos_)
        throw WireError("truncated message");
}

std::uint8_t ByteReader::u8()
{
    need(1);
    return data_[pos_++];
}

std::uint8_t ByteReader::peek() const
{
    need(1);
    return data_[pos_];
}

std::uint16_t ByteReader::u16le()
{
    need(2);
    // Bytes 0x34 then 0x12 give 0x1234. u16be reads the same two bytes as 0x3412.
    const std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint16_t ByteReader::u16be()
{
    need(2);
    const std::uint16_t v = std::uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32le()
{
    const std::uint32_t lo = u16le();
    const std::uint32_t hi = u16le();
    // The halves 0x5678 then 0x1234 give 0x12345678.
    return lo | (hi << 16);
}

std::uint32_t ByteReader::u32be()
{
    const std::uint32_t hi = u16be();
    const std::uint32_t lo = u16be();
    return lo | (hi << 16);
}

std::uint64_t ByteReader::u64le()
{
    const std::uint64_t lo = u32le();
    const std::uint64_t hi = u32le();
    return lo | (hi << 32);
}

void ByteReader::skip(std::size_t n)
{
    need(n);
    pos_ += n;
}

// The pointer is into the caller's buffer and stays valid only as long as that buffer does. take
// copies the same bytes out.
const std::uint8_t* ByteReader::view(std::size_t n)
{
    need(n);
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

Bytes ByteReader::take(std::size_t n)
{
    const std::uint8_t* p = view(n);
    return Bytes(p, p + n);
}

void ByteWriter::u16le(std::uint16_t v)
{
    out_.push_back(std::uint8_t(v));
    out_.push_back(std::uint8_t(v >> 8));
}

void ByteWriter::u16be(std::uint16_t v)
{
    out_.push_back(std::uint8_t(v >> 8));
    out_.push_back(std::uint8_t(v));
}

void ByteWriter::u32le(std::uint32_t v)
{
    u16le(std::uint16_t(v));
    u16le(std::uint16_t(v >> 16));
}

void ByteWriter::u32be(std::uint32_t v)
{
    u16be(std::uint16_t(v >> 16));
    u16be(std::uint16_t(v));
}

void ByteWriter::u64le(std::uint64_t v)
{
    u32le(std::uint32_t(v));
    u32le(std::uint32_t(v >> 32));
}

void ByteWriter::patch16le(std::size_t at, std::uint16_t v)
{
    // at() throws out_of_range when the patch would reach past the bytes already written.
    out_.at(at) = std::uint8_t(v);
    out_.at(at + 1) = std::uint8_t(v >> 8);
}

}  // namespace tds
