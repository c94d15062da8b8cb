// Bytes of a character set (the locale's, or one named for iconv) decoded to UTF-16 in host order, and encoded
// from it.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// One iconv conversion between a set and UTF-16, opened at its first use.
class CodePageConversion {
public:
    CodePageConversion(const CodePageConversion&) = delete;
    CodePageConversion& operator=(const CodePageConversion&) = delete;

protected:
    // An empty name stands for the character set of the current LC_CTYPE locale.
    CodePageConversion(std::string codeset, bool toUtf16);
    ~CodePageConversion();

    // Null when the set is unknown.
    void* handle();

private:
    std::string codeset_;
    bool toUtf16_;
    void* handle_ = nullptr;
    bool failedToOpen_ = false;
};

class CodePageDecoder : private CodePageConversion {
public:
    explicit CodePageDecoder(std::string codeset = {}) : CodePageConversion(std::move(codeset), true) {}

    // False when the bytes are no text of the set, end inside a character, or the set is unknown.
    bool decode(std::string_view bytes, std::u16string& out);
};

class CodePageEncoder : private CodePageConversion {
public:
    enum class Result { done, full, failed };

    explicit CodePageEncoder(std::string codeset = {}) : CodePageConversion(std::move(codeset), false) {}

    // The units as bytes of the set, at most `limit` of them: when they do not fit, the whole characters that do
    // (full). Failed when a unit has no character in the set, a surrogate is unpaired, or the set is unknown.
    Result encode(std::u16string_view units, std::string& out,
                  std::size_t limit = std::numeric_limits<std::size_t>::max());
};

}
