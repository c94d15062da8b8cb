// Bounded reading of numbers and byte runs from a buffer, in little- or big-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rostek_private {

class ByteCursor {
public:
    ByteCursor(const uint8_t* begin, const uint8_t* end) : pos_(begin), end_(end) {}

    void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
    bool BigEndian() const { return bigEndian_; }
    size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
    // Whether count items of size bytes each are left, without overflowing.
    bool Holds(uint64_t count, size_t size) const { return count <= Remaining() / size; }

    // Each read fails, moving nothing, when the buffer ends first.
    bool Read(uint8_t& value) { return ReadNumber(value); }
    bool Read(uint16_t& value) { return ReadNumber(value); }
    bool Read(uint32_t& value) { return ReadNumber(value); }
    bool ReadBytes(size_t count, const uint8_t*& bytes);
    // Allocates only after checking that the buffer holds the items.
    template <typename T>
    bool ReadArray(uint64_t count, std::vector<T>& values);

private:
    template <typename T>
    bool ReadNumber(T& value);
    template <typename T>
    T Decode(const uint8_t* bytes) const;

    const uint8_t* pos_;
    const uint8_t* end_;
    bool bigEndian_ = false;
};

inline bool ByteCursor::ReadBytes(size_t count, const uint8_t*& bytes)
{
    if (count > Remaining())
        return false;
    bytes = pos_;
    pos_ += count;
    return true;
}

template <typename T>
T ByteCursor::Decode(const uint8_t* bytes) const
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | T(bytes[bigEndian_ ? sizeof(T) - 1 - i : i]) << (8 * i));
    return value;
}

template <typename T>
bool ByteCursor::ReadNumber(T& value)
{
    if (Remaining() < sizeof(T))
        return false;
    value = Decode<T>(pos_);
    pos_ += sizeof(T);
    return true;
}

template <typename T>
bool ByteCursor::ReadArray(uint64_t count, std::vector<T>& values)
{
    if (!Holds(count, sizeof(T)))
        return false;
    values.resize(static_cast<size_t>(count));
    for (T& value : values) {
        value = Decode<T>(pos_);
        pos_ += sizeof(T);
    }
    return true;
}

}
