// A Lexivor dictionary: keys (bytes) to UTF-16 texts, read from text or binary files. In text mode its entries
// hang in 1021 hash chains; a binary file of version 2 switches it to binary mode, where they live in the
// segments of a binary table. A key missing in a dictionary is looked for in the process default dictionary.
#pragma once

#include "app/lexivor/FastArray.h"
#include "app/lexivor/LexivorString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rostek_private {

class BinaryDictionaryReader;

struct DictionaryEntry {
    std::string key;
    LexivorString value;
};

}

class LexivorDictionary {
public:
    // Larger input is not read: the dictionary is marked invalid instead.
    static constexpr size_t kMaxInputBytes = size_t(64) << 20;

    enum class WriteMode { Binary = 0, Text = 2, BinaryValuesOnly = 3 };
    struct WriteOptions {
        WriteMode mode = WriteMode::Text;
        bool bigEndian = false;
        // The segment base written for a binary-mode dictionary; a text-mode one writes 0.
        uint32_t base = 0;
    };

    // Empty, valid, in text mode.
    LexivorDictionary();
    // A copy of a binary-mode dictionary shares its binary table: entries added or deleted through one are seen
    // through the other. A text-mode dictionary's entries are copied.
    LexivorDictionary(const LexivorDictionary& other);
    LexivorDictionary& operator=(const LexivorDictionary& other);
    // No longer the process default once gone.
    ~LexivorDictionary();

    // Makes this the dictionary consulted after a lookup misses in another one.
    void SetProcessDefault();

    // Reads the rest of the stream as a binary dictionary (by its magic) or as text lines; the first line of UTF-16
    // text begins with its mark. Malformed content clears the valid flag. Text in the locale's code page that
    // cannot be converted raises LexivorError, keeping the lines read before it.
    void LoadFromStream(std::istream& in);
    // As from a stream, but text lines start after a UTF-16 mark; fewer than 2 bytes clear the valid flag.
    void LoadFromMemory(const uint8_t* bytes, size_t size);

    // A dictionary with malformed content is not consulted by the localizer.
    bool IsValid() const { return valid_; }
    void Invalidate() { valid_ = false; }
    bool IsBinaryMode() const { return version_ == 2; }
    // The name a binary file gave; empty when none.
    const std::string& Name() const { return name_; }

    // Whether the key of the text ("$$$" path "=" default, or the key alone) is held.
    bool Contains(std::string_view keyText) const;
    // The stored value of a key (bytes, no "$$$"), here or in the process default dictionary; false when absent.
    bool FindValue(std::string_view key, std::u16string& value) const;
    // The stored value of the text's key, here or in the process default dictionary; else the default text after "="
    // unescaped; else empty. Empty too for an empty text or one beginning with "$" but not "$$$". The default text
    // is converted from the code page of a selector (the default selector when none is given) whose value is not 0;
    // without one its valid UTF-8 is decoded and other bytes are widened.
    LexivorString Lookup(std::string_view keyText, const int* codePage = nullptr) const;

    // Binary mode only, by table index. The value: when the index is not live here, that of the process default
    // dictionary's table; the empty string, or false, otherwise.
    LexivorString ValueByIndex(uint32_t index) const;
    bool RawValueByIndex(uint32_t index, std::u16string& value) const;
    // The key of a live entry; none for entries without keys.
    std::optional<std::string> KeyByIndex(uint32_t index) const;
    // The secondary text of a live entry; empty when it has none.
    LexivorString SecondaryTextByIndex(uint32_t index) const;

    // Live entries.
    uint32_t Count() const;
    // Live entries: hash chains in bucket order, or the binary table in index order (keys empty in segments
    // without keys).
    void ForEachEntry(const std::function<void(std::string_view key, std::u16string_view value)>& visit) const;

    // Binary mode only: the entry's index, or -1 (text mode, an empty key, a key or value too long to store).
    int64_t AddOrReplace(std::string_view keyText, std::u16string_view value);
    // Binary mode only: the deleted entry's index, or -1 when absent.
    int64_t Delete(std::string_view keyText);

    // False, with nothing written, when an entry cannot be held by the form or the stream fails.
    bool Write(std::ostream& out, const WriteOptions& options) const;

private:
    friend class rostek_private::BinaryDictionaryReader;
    // A hash chain kept in a vector whose back is the chain's head.
    using Chain = std::vector<rostek_private::DictionaryEntry>;

    void Load(const uint8_t* begin, const uint8_t* end, bool skipMark);
    void ReadTextLines(const uint8_t* begin, const uint8_t* end, bool skipMark);
    void AddTextEntry(std::string key, std::u16string value);
    void AddToTable(std::string_view key, std::u16string_view value);
    const rostek_private::DictionaryEntry* FindInChains(std::string_view key) const;
    // The stored value here, then in the process default dictionary.
    std::optional<LexivorString> Find(std::string_view key) const;
    std::optional<LexivorString> FindHere(std::string_view key) const;
    std::optional<std::u16string> ValueAt(uint32_t index) const;
    // Places a version 1 bucket's entries, in file order, before the bucket's chain (binary mode: adds them).
    void AddVersion1Entries(uint16_t bucket, std::vector<rostek_private::DictionaryEntry> entries);
    // Moves the chains' entries into the binary table, so that they stay found.
    void SwitchToBinaryMode();
    rostek_private::WriteTable Export() const;

    std::array<Chain, rostek_private::kBucketCount> chains_;
    // Shared by the copies of a binary-mode dictionary.
    std::shared_ptr<rostek_private::FastArray> table_ = std::make_shared<rostek_private::FastArray>();
    bool valid_ = true;
    // 0 in text mode, 2 in binary mode.
    uint8_t version_ = 0;
    std::string name_;
};
