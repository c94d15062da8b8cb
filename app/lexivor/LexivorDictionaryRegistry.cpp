// Registry dictionary 0.
#include "app/lexivor/LexivorDictionaryRegistry.h"

LexivorDictionary& LexivorDictionaryRegistry::Dictionary0()
{
    static LexivorDictionary dictionary;
    return dictionary;
}

LexivorString LexivorDictionaryRegistry::StringFromKey(std::string_view keyText)
{
    return Dictionary0().Lookup(keyText);
}
