// Cutting the text of a dictionary into lines: UTF-16 in either byte order, or bytes of the locale's code page.
#pragma once

#include "platform/codepage/CodePage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rostek_private {

class DictionaryReader {
public:
    DictionaryReader(const uint8_t* begin, const uint8_t* end) : pos_(begin), end_(end) {}
    virtual ~DictionaryReader();
    DictionaryReader(const DictionaryReader&) = delete;
    DictionaryReader& operator=(const DictionaryReader&) = delete;

    // The next line without its ending (possibly empty); null once a line is empty at a NUL or the input's end.
    // Code-page text that cannot be converted raises LexivorError.
    virtual const std::u16string* NextLine() = 0;

protected:
    const uint8_t* pos_;
    const uint8_t* end_;
    std::u16string line_;
};

// Little-endian UTF-16: lines end at U+000A, U+000D, U+2028 and U+2029.
class UnicodeReader : public DictionaryReader {
public:
    using DictionaryReader::DictionaryReader;
    const std::u16string* NextLine() override;

protected:
    // False at the end of the input (an odd last byte included).
    virtual bool ReadUnit(char16_t& unit);
};

// Big-endian UTF-16.
class ByteSwapUnicodeReader : public UnicodeReader {
public:
    using UnicodeReader::UnicodeReader;

protected:
    bool ReadUnit(char16_t& unit) override;
};

// Bytes of the locale's code page: lines end at 0A and 0D and are converted one by one.
class MultibyteReader : public DictionaryReader {
public:
    using DictionaryReader::DictionaryReader;
    const std::u16string* NextLine() override;

private:
    platform::CodePageDecoder decoder_;
};

// The reader the first two bytes choose: FF FE little-endian, FE FF big-endian, else the code page. Reading starts
// at the first byte, or after the mark when skipMark is set.
std::unique_ptr<DictionaryReader> MakeDictionaryReader(const uint8_t* begin, const uint8_t* end, bool skipMark);

}
