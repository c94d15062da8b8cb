// The process-wide dictionaries by id, and the process default dictionary; this program asks only for dictionary 0,
// which stays empty, and sets no default.
#pragma once

#include "app/lexivor/LexivorDictionary.h"
#include "app/lexivor/LexivorString.h"

#include <cstdint>
#include <string_view>

class LexivorDictionaryRegistry {
public:
    // Made empty on first request; lives until the process ends.
    static LexivorDictionary& Dictionary(int32_t id = 0);
    // Lookup of a key text in the dictionary of the id: its value there (or in the process default dictionary),
    // else the key's default text unescaped.
    static LexivorString StringFromKey(std::string_view keyText, int32_t id = 0, const int* codePage = nullptr);

    // The dictionary consulted after a lookup misses in another one; null when none.
    static LexivorDictionary* Default();
    static void SetDefault(LexivorDictionary* dictionary);
    // Makes the dictionary of the id (made when missing) the default.
    static void SetDefault(int32_t id);
};
