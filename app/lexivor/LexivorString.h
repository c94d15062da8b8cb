// An immutable UTF-16 string whose copies share one counted buffer (counted without atomics: one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rostek_private {

// The shared buffer of a string: its units in host order.
class ByteRunValue {
public:
    explicit ByteRunValue(std::u16string_view units) : units_(units) {}
    ByteRunValue(const ByteRunValue&) = delete;
    ByteRunValue& operator=(const ByteRunValue&) = delete;

    void Retain() { ++count_; }
    // Deletes the buffer when this was the last reference.
    void Release();
    std::u16string_view Units() const { return units_; }

private:
    int32_t count_ = 1;
    const std::u16string units_;
};

}

class LexivorString {
public:
    // Every empty string shares one buffer.
    LexivorString();
    explicit LexivorString(std::u16string_view units);
    LexivorString(const LexivorString& other);
    LexivorString(LexivorString&& other) noexcept;
    LexivorString& operator=(const LexivorString& other);
    LexivorString& operator=(LexivorString&& other) noexcept;
    ~LexivorString();

    size_t Length() const { return View().size(); }
    bool IsEmpty() const { return View().empty(); }
    std::u16string_view View() const { return value_->Units(); }

private:
    rostek_private::ByteRunValue* value_;
};
