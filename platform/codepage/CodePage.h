// Bytes of a character set (the locale's, or one named for iconv) decoded to UTF-16 in host order.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class CodePageDecoder {
public:
    // An empty name stands for the character set of the current LC_CTYPE locale.
    explicit CodePageDecoder(std::string codeset = {});
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // False when the bytes are no text of the set, end inside a character, or the set is unknown.
    bool decode(std::string_view bytes, std::u16string& out);

private:
    bool open();

    std::string codeset_;
    void* handle_ = nullptr;
    bool failedToOpen_ = false;
};

}
