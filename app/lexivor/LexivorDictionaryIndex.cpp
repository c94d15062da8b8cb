// Binary-mode dictionaries read by table index.
#include "app/lexivor/LexivorDictionary.h"

#include "app/lexivor/LexivorDictionaryRegistry.h"

#include <utility>

// Serves reads by table index. ValueAt does the shared work of both value accessors: it tries the
// index here, then the same index in the process default dictionary, provided that one is in
// binary mode too. Keys and secondary texts come from this dictionary alone.
std::optional<std::u16string> LexivorDictionary::ValueAt(uint32_t index) const
{
    if (!IsBinaryMode())
        return std::nullopt;
    if (table_->IsLive(index))
        return table_->Value(index);
    const LexivorDictionary* fallback = LexivorDictionaryRegistry::Default();
    if (fallback && fallback != this && fallback->IsBinaryMode() && fallback->table_->IsLive(index))
        return fallback->table_->Value(index);
    return std::nullopt;
}

LexivorString LexivorDictionary::ValueByIndex(uint32_t index) const
{
    const std::optional<std::u16string> value = ValueAt(index);
    return value ? LexivorString(*value) : LexivorString();
}

bool LexivorDictionary::RawValueByIndex(uint32_t index, std::u16string& value) const
{
    std::optional<std::u16string> found = ValueAt(index);
    // The caller's string is changed only when a value was found.
    if (found)
        value = std::move(*found);
    return found.has_value();
}

std::optional<std::string> LexivorDictionary::KeyByIndex(uint32_t index) const
{
    // IsLive is tested before Key, so a key is read only for a live entry.
    if (!IsBinaryMode() || !table_->IsLive(index) || table_->Key(index).empty())
        return std::nullopt;
    return std::string(table_->Key(index));
}

LexivorString LexivorDictionary::SecondaryTextByIndex(uint32_t index) const
{
    return IsBinaryMode() ? LexivorString(table_->Secondary(index)) : LexivorString();
}
