// The shader text buffer: growth, integer and double formatting, and its small format language.
#include "quelt3d/shaders/ShaderText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quelt3d::shaders {

// Builds NUL-terminated text in one heap block that grows on demand. Every append ends in the
// overload taking a length, which reserves room, copies and rewrites the terminator. empty_ stands
// in for the block while there is none: it is shared by all buffers, so it is neither written nor
// freed, and a capacity of 0 makes the first append allocate.
char ShaderText::empty_[1] = {'\0'};

ShaderText::~ShaderText()
{
    if (data_ != empty_)
        delete[] data_;
}

void ShaderText::reserveFor(std::size_t extra)
{
    const std::size_t needed = length_ + extra + 1;
    if (needed <= capacity_)
        return;
    std::size_t capacity;
    // Single characters grow the block by half once it reaches 1024, so long runs do not
    // reallocate each time. From empty, one character gives 257 bytes, and three characters give 4
    // + 256 = 260.
    if (extra == 1)
        capacity = capacity_ + (capacity_ < 1024 ? 257 : capacity_ / 2 + 1);
    else
        capacity = needed + (capacity_ < 1024 ? 256 : capacity_ / 2);
    char* grown = new char[capacity];
    std::memcpy(grown, data_, length_ + 1);
    if (data_ != empty_)
        delete[] data_;
    data_ = grown;
    capacity_ = capacity;
}

void ShaderText::append(char c) { append(&c, 1); }

void ShaderText::append(const char* text)
{
    if (text)
        append(text, std::strlen(text));
}

void ShaderText::append(const char* text, std::size_t length)
{
    if (length == 0)
        return;
    // Growth frees the old block before the copy, so text must not point into this buffer.
    reserveFor(length);
    std::memcpy(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
}

void ShaderText::appendInteger(std::int64_t value, int base)
{
    if (base < 2 || base > 36)
        return;
    char digits[72];
    int n = 0;
    const bool negative = value < 0 && base == 10;
    // Negating as unsigned also works for the lowest 64-bit value. In other bases a negative value
    // prints as its two's complement bits.
    std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % unsigned(base)];
        magnitude /= unsigned(base);
    } while (magnitude != 0);
    if (negative)
        digits[n++] = '-';
    reserveFor(std::size_t(n));
    while (n > 0)
        append(digits[--n]);
}

void ShaderText::appendDouble(double value)
{
    char buffer[100];
    const int written = std::snprintf(buffer, sizeof buffer, "%f", value);
    // snprintf returns the untruncated length, so a huge value is cut to the 99 characters that
    // were stored.
    append(buffer, written < 0 ? 0 : std::size_t(written) < sizeof buffer ? std::size_t(written) : sizeof buffer - 1);
}

void ShaderText::appendFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    for (const char* p = format; *p; ++p) {
        // A lone % at the end is printed as it is, which keeps the switch from stepping past the
        // terminator.
        if (*p != '%' || p[1] == '\0') {
            append(*p);
            continue;
        }
        switch (*++p) {
        case '%': append('%'); break;
        case 'c': append(char(va_arg(arguments, int))); break;
        case 'd': appendInteger(va_arg(arguments, int)); break;
        case 'x': appendInteger(va_arg(arguments, unsigned), 16); break;
        case 's': append(va_arg(arguments, const char*)); break;
        case 'p':
            append("0x");
            appendInteger(std::int64_t(reinterpret_cast<std::uintptr_t>(va_arg(arguments, void*))), 16);
            break;
        case 'f': appendDouble(va_arg(arguments, double)); break;
        case 'b': append(va_arg(arguments, int) ? 't' : 'f'); break;
        case '2': {
            const int value = va_arg(arguments, int);
            if (value >= 0 && value < 10)
                append('0');
            appendInteger(value);
            break;
        }
        case '3': {
            const char* text = va_arg(arguments, const char*);
            // Reads at most three characters, so the argument needs no terminator when it is that
            // long.
            if (text)
                append(text, strnlen(text, 3));
            break;
        }
        default: append('%'); append(*p); break;
        }
    }
    va_end(arguments);
}

char* ShaderText::release()
{
    char* text = data_;
    // The caller will delete[] the result, so the shared empty_ must not be handed out.
    if (text == empty_) {
        text = new char[1];
        text[0] = '\0';
    }
    data_ = empty_;
    length_ = 0;
    capacity_ = 0;
    return text;
}

}
