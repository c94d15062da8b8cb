// The framework's error: a level, a localisation key ("$$$/path=default text"), two numbers and replacement values.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelcore::config {

// A text put in place of the marker @n of the key's text.
struct ReplacementValue {
    ReplacementValue() = default;
    ReplacementValue(std::u16string text) : value(std::move(text)), empty(false) {}

    std::u16string value;
    bool empty = true;
};

class Error : public std::runtime_error {
public:
    Error(int32_t level, std::string key, int32_t major, int32_t minor, bool show, std::u16string text);

    int32_t GetLevel() const { return level_; }
    const std::string& GetKey() const { return key_; }
    int32_t GetMajor() const { return major_; }
    int32_t GetMinor() const { return minor_; }
    bool ShouldShow() const { return show_; }
    // The key's default text with the replacements in place.
    const std::u16string& GetText() const { return text_; }

private:
    int32_t level_;
    std::string key_;
    int32_t major_;
    int32_t minor_;
    bool show_;
    std::u16string text_;
};

// Raised through the installed error manager.
[[noreturn]] void ThrowError(int32_t level, const std::string& key, int32_t major, int32_t minor, bool show,
                             const ReplacementValue& r0 = {}, const ReplacementValue& r1 = {},
                             const ReplacementValue& r2 = {}, const ReplacementValue& r3 = {});

}
