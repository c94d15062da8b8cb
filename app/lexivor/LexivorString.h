// An immutable UTF-16 string whose copies share one counted buffer (counted without atomics: one thread); every
// change makes the handle point to a new buffer.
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
    // How a text is laid out in a code-page buffer.
    enum class ByteForm { ZeroTerminated, LengthPrefixed };

    // Every empty string shares one buffer.
    LexivorString();
    explicit LexivorString(std::u16string_view units);
    LexivorString(const LexivorString& other);
    LexivorString(LexivorString&& other) noexcept;
    LexivorString& operator=(const LexivorString& other);
    LexivorString& operator=(LexivorString&& other) noexcept;
    ~LexivorString();

    // The decimal text of the number, with a minus sign when it is negative.
    static LexivorString FromInteger(int32_t number);
    // The text of bytes in the code page the selector picks (the default selector when none is given), through the
    // installed conversions: LexivorError huh? when they are no text of it.
    static LexivorString FromCodePage(std::string_view bytes, const int* codePage = nullptr);

    size_t Length() const { return View().size(); }
    bool IsEmpty() const { return View().empty(); }
    std::u16string_view View() const { return value_->Units(); }

    // With the installed comparison; two handles on one buffer are equal without comparing.
    int Compare(const LexivorString& other) const;
    friend bool operator==(const LexivorString& a, const LexivorString& b) { return a.Compare(b) == 0; }
    friend bool operator!=(const LexivorString& a, const LexivorString& b) { return a.Compare(b) != 0; }
    friend bool operator<(const LexivorString& a, const LexivorString& b) { return a.Compare(b) < 0; }
    friend bool operator<=(const LexivorString& a, const LexivorString& b) { return a.Compare(b) <= 0; }
    friend bool operator>(const LexivorString& a, const LexivorString& b) { return a.Compare(b) > 0; }
    friend bool operator>=(const LexivorString& a, const LexivorString& b) { return a.Compare(b) >= 0; }

    // The bytes the text takes in the code page, with its terminator (a length-prefixed copy takes as many).
    size_t CodePageSize(const int* codePage = nullptr) const;
    // Copies the text into a code-page buffer of `capacity` bytes and returns the text's byte count. A length-prefixed
    // text holds at most 255 bytes after its length byte. When the text does not fit, the whole characters that do
    // are copied and terminated (or counted), then LexivorError BUFF is raised.
    size_t CopyToCodePage(char* out, size_t capacity, ByteForm form, const int* codePage = nullptr) const;

    // Every unit a white space (also for the empty string): U+0009 to U+000D, U+0020, U+00A0, U+2000 to U+200B,
    // U+2028, U+2029, U+3000, U+FEFF.
    bool IsWhiteSpaceOnly() const;
    // An optional "+" or "-", then decimal digits of any of the scripts the library knows. False when a unit is no
    // digit; the digits around it still make the value.
    bool ToInteger(int32_t& value) const;

    // Becomes the shared empty string.
    void Clear();
    // Removes leading and trailing U+0020 (only).
    void Trim();
    // Removes a final U+2026, else a final "...".
    void RemoveEllipsis();
    // Replaces a final U+2026 by "...".
    void ExpandEllipsis();
    // Cuts the text at the first U+0020 U+0008; removes every "&" not followed by U+0020, keeping the unit after it
    // as it stands ("&&" becomes "&"), and a final "&".
    void RemoveMnemonics();
    // Cuts the text at its last "."; false when it has none.
    bool RemoveExtension();
    // Whether "^" followed by the digit (0 to 9) occurs.
    bool HasPlaceholder(int digit) const;
    // Replaces every "^" followed by the digit by the replacement; other "^" stay.
    void ReplacePlaceholder(int digit, const LexivorString& replacement);
    // Replaces the index-th (from 1) element <param name="NAME"/> of the given name, blanks allowed between its
    // parts, by the replacement; false when there are fewer.
    bool ReplaceParameterElement(int index, std::u16string_view name, const LexivorString& replacement);

private:
    rostek_private::ByteRunValue* value_;
};
