// Styles of Vuld shader assembly, one per byte, from six word lists: 0 instructions, 1 input registers, 2 output
// registers, 3 temporary registers, 4 swizzle letters, 5 texture parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace editing {

enum VuldStyle : uint8_t {
    kVuld_Default = 0,
    kVuld_Comment = 1,
    kVuld_Identifier = 2,
    kVuld_Operator = 3,
    kVuld_Instruction = 4,
    kVuld_InRegister = 5,
    kVuld_OutRegister = 6,
    kVuld_TempRegister = 7,
    kVuld_Swizzle = 8,
    kVuld_TexParameter = 9,
    kVuld_Offset = 10,
};

class VuldLexer {
public:
    static constexpr int32_t kListCount = 6;

    // Blank-separated words; lists past 5 are ignored. Words compare without regard to ASCII case.
    void SetWordList(int32_t list, std::string_view words);
    const std::string& GetWordList(int32_t list) const;

    // Styles whole lines: `//` comments to the line's end, words of lists 0 to 3 (a register ends before '.'),
    // letters of list 4 after '.', words of list 5 between '<' and '>', signed numbers between '[' and ']',
    // punctuation, and other words as identifiers. `styles` has room for every byte of the text.
    void Style(std::string_view text, uint8_t* styles) const;

private:
    uint8_t StyleOfWord(std::string_view word, bool inAngles) const;
    bool InList(int32_t list, std::string_view word) const;

    std::array<std::string, kListCount> texts_;
    std::array<std::unordered_set<std::string>, kListCount> words_;
};

}
