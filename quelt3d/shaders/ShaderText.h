// A growable NUL-terminated text buffer used by the disassembler and the render stages' descriptions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

class ShaderText {
public:
    ShaderText() = default;
    ~ShaderText();
    ShaderText(const ShaderText&) = delete;
    ShaderText& operator=(const ShaderText&) = delete;

    const char* c_str() const { return data_; }
    std::size_t length() const { return length_; }
    std::size_t capacity() const { return capacity_; }

    void append(char c);
    void append(const char* text);
    void append(const char* text, std::size_t length);
    // Digits in `base` (2..36, lower case); a "-" only for negative values in base 10.
    void appendInteger(std::int64_t value, int base = 10);
    void appendDouble(double value);
    // Directives: %% %c %d %x %s %p %f %b (t/f) %2 (two zero-padded digits) %3 (three characters).
    void appendFormat(const char* format, ...);

    // Hands the text out as a new[] allocation the caller frees with delete[]; the buffer is empty after.
    char* release();

private:
    void reserveFor(std::size_t extra);

    static char empty_[1];
    char* data_ = empty_;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
};

}
