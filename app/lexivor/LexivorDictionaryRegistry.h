// The process-wide dictionaries by id; this program asks only for dictionary 0, which stays empty.
#pragma once

#include "app/lexivor/LexivorDictionary.h"
#include "app/lexivor/LexivorString.h"

#include <string_view>

class LexivorDictionaryRegistry {
public:
    // Made empty on first request; lives until the process ends.
    static LexivorDictionary& Dictionary0();
    // Lookup of a key text in dictionary 0: its value there, else the key's default text unescaped.
    static LexivorString StringFromKey(std::string_view keyText);
};
