// The lexer and style-unit tables.
#include "qeltexteditor/UI_TextStyle.h"

#include <array>

namespace qeltexteditor {

namespace {

constexpr int32_t kPlainText = 1;
// The component's lexer number of each Lexer value.
constexpr std::array<int32_t, 7> kLexerNumbers = {kPlainText, 3, 38, 4, 15, 5, 106};
// The style number of each LexerUnit value: predefined styles, the CPP lexer's, then the Vuld lexer's.
constexpr std::array<int32_t, 29> kUnitStyles = {32, 33, 34, 35, 36, 37, 38, 0, 1, 3, 2, 15, 5, 16, 4,
                                                 6,  7,  10, 0,  1,  2,  3,  4, 5, 6, 7,  8, 9, 10};

}

Lexer UI_TextStyle::ConvertToLexer(int32_t lexerNumber)
{
    for (size_t value = 1; value < kLexerNumbers.size(); ++value)
        if (kLexerNumbers[value] == lexerNumber)
            return static_cast<Lexer>(value);
    return Lexer::NOTSET;
}

int32_t UI_TextStyle::ConvertFromLexer(Lexer lexer)
{
    const auto value = static_cast<uint32_t>(lexer);
    return value < kLexerNumbers.size() ? kLexerNumbers[value] : kPlainText;
}

int32_t UI_TextStyle::ConvertFromLexerUnit(LexerUnit unit)
{
    const auto value = static_cast<uint32_t>(unit);
    return value < kUnitStyles.size() ? kUnitStyles[value] : -1;
}

}
