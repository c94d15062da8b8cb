// Reading the binary form: version 1 (kinds 5 and 0) into the hash chains, version 2 into the binary table.
#pragma once

#include "app/lexivor/ByteCursor.h"
#include "app/lexivor/FastArray.h"
#include "app/lexivor/LexivorDictionary.h"

#include "platform/codepage/CodePage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rostek_private {

class BinaryDictionaryReader {
public:
    static constexpr std::string_view kMagic = "Lexivor Binary Format";

    static bool HasMagic(const uint8_t* begin, const uint8_t* end);

    explicit BinaryDictionaryReader(LexivorDictionary& dictionary) : dictionary_(dictionary) {}

    // Reads a buffer that begins with the magic. Another version or kind, a negative version 2 flag, and content
    // that ends early or points outside itself clear the valid flag; a version 2 segment is then dropped whole,
    // while the version 1 entries read before the fault stay. Values in a code page that cannot be converted
    // raise LexivorError.
    void Read(const uint8_t* begin, const uint8_t* end);

private:
    bool ReadVersion1Kind5(ByteCursor& in);
    bool ReadVersion1Kind0(ByteCursor& in);
    // Entries (key length and bytes, value length and bytes) until the range ends; false when one runs past it.
    bool ReadVersion1Entries(ByteCursor& in, uint16_t bucket);
    bool ReadVersion2(ByteCursor& in, int8_t flag);
    std::u16string DecodeVersion1Value(const uint8_t* bytes, size_t size);
    DictionaryEntry MakeEntry(const uint8_t* key, uint32_t keyLength, const uint8_t* value, uint32_t valueLength);

    LexivorDictionary& dictionary_;
    uint8_t encoding_ = 0;
    std::unique_ptr<platform::CodePageDecoder> decoder_;
};

}
