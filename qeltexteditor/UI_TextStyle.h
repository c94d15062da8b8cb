// Conversions between the editor's lexer and style-unit enumerations and the component's numbers.
#pragma once

#include "qeltexteditor/TextTypes.h"

namespace qeltexteditor {

class UI_TextStyle {
public:
    // NOTSET for a number outside the table.
    static Lexer ConvertToLexer(int32_t lexerNumber);
    // 1 (plain text) for NOTSET and any value outside the table.
    static int32_t ConvertFromLexer(Lexer lexer);
    // The style number; -1 for a value outside the table.
    static int32_t ConvertFromLexerUnit(LexerUnit unit);
};

}
