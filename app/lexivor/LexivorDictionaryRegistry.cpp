// Registry dictionaries, made on request, and the default dictionary.
#include "app/lexivor/LexivorDictionaryRegistry.h"

#include <map>

namespace {

LexivorDictionary*& DefaultDictionary()
{
    static LexivorDictionary* dictionary = nullptr;
    return dictionary;
}

}

LexivorDictionary& LexivorDictionaryRegistry::Dictionary(int32_t id)
{
    // A map keeps its dictionaries in place as others are added.
    static std::map<int32_t, LexivorDictionary> dictionaries;
    return dictionaries[id];
}

LexivorString LexivorDictionaryRegistry::StringFromKey(std::string_view keyText, int32_t id, const int* codePage)
{
    return Dictionary(id).Lookup(keyText, codePage);
}

LexivorDictionary* LexivorDictionaryRegistry::Default() { return DefaultDictionary(); }

void LexivorDictionaryRegistry::SetDefault(LexivorDictionary* dictionary) { DefaultDictionary() = dictionary; }

void LexivorDictionaryRegistry::SetDefault(int32_t id) { SetDefault(&Dictionary(id)); }
