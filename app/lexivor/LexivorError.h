// The Lexivor library's exception: a code of four characters.
#pragma once

#include <cstdint>
#include <exception>

class LexivorError : public std::exception {
public:
    static constexpr uint32_t kBufferTooSmall = 0x42554646;    // "BUFF"
    static constexpr uint32_t kMissingParameter = 0x5041524D;  // "PARM"
    static constexpr uint32_t kConversionFailed = 0x6875683F;  // "huh?"

    explicit LexivorError(uint32_t code);

    uint32_t Code() const { return code_; }
    // The code's four characters.
    const char* what() const noexcept override { return text_; }

private:
    uint32_t code_;
    char text_[5];
};
