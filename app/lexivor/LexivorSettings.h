// The library's process-wide settings: the code-page conversion functions, the comparison of strings and the default
// code-page selector. Unguarded: they are set and used on one thread.
#pragma once

#include <cstddef>
#include <string_view>

// A code-page selector points to an integer: 1 selects UTF-8; any other value, or no selector, the system's code page
// (the character set of the locale).
enum class LexivorCodePage { System, Utf8 };

struct LexivorConversions {
    // How many units the bytes make. Raises LexivorError: huh? when they are no text of the code page.
    using ToUtf16SizeFunction = std::size_t (*)(LexivorCodePage codePage, std::string_view bytes);
    // Writes the units of the bytes into `out` and returns how many; BUFF when more than `capacity`, huh? as above.
    using ToUtf16Function = std::size_t (*)(LexivorCodePage codePage, std::string_view bytes, char16_t* out,
                                            std::size_t capacity);
    // How many bytes the units make, with one for a terminator. huh? when a unit has no character in the code page.
    using FromUtf16SizeFunction = std::size_t (*)(LexivorCodePage codePage, std::u16string_view units);
    // Writes the bytes of the units into `out` and returns how many. With more than `capacity` it writes the whole
    // characters that fit, sets `fitted` to their byte count, and raises BUFF; huh? as above.
    using FromUtf16Function = std::size_t (*)(LexivorCodePage codePage, std::u16string_view units, char* out,
                                              std::size_t capacity, std::size_t& fitted);

    ToUtf16SizeFunction toUtf16Size = nullptr;
    ToUtf16Function toUtf16 = nullptr;
    FromUtf16SizeFunction fromUtf16Size = nullptr;
    FromUtf16Function fromUtf16 = nullptr;
};

// Below zero, zero or above zero as a sorts before, with or after b.
using LexivorCompareFunction = int (*)(std::u16string_view a, std::u16string_view b);

class LexivorSettings {
public:
    static LexivorCodePage CodePageOf(const int* selector)
    {
        return selector && *selector == 1 ? LexivorCodePage::Utf8 : LexivorCodePage::System;
    }

    // A missing function restores the default one.
    static void SetConversions(const LexivorConversions& conversions);
    // Never with a missing function.
    static const LexivorConversions& Conversions();
    // Whether all four default conversions are installed.
    static bool ConversionsAreDefault();

    // A missing function restores the default: unit by unit while both have units, then by length; the difference
    // of the first units that differ, else of the lengths.
    static void SetCompare(LexivorCompareFunction compare);
    static LexivorCompareFunction Compare();

    // The selector used where a call gives none; initially none.
    static void SetDefaultCodePage(const int* selector);
    static const int* DefaultCodePage();
};
