// Text and enumerations of the code editor control, with the values the script binding publishes.
#pragma once

#include <cstdint>
#include <string>

namespace qeltexteditor {

// UTF-8 bytes, as the component holds them.
using TextString = std::string;

// These numbers belong to the editor; UI_TextStyle converts them to and from the component's lexer
// numbers, so they must not be sent as they are.
enum class Lexer : int32_t { NOTSET = 0, CPP = 1, CSS = 2, HTML = 3, LUA = 4, XML = 5, VULD = 6 };

// A unit names what is styled, not a Scintilla style number: UI_TextStyle::ConvertFromLexerUnit
// supplies that number. A new unit therefore also needs an entry there, or its style setters do
// nothing.
enum class LexerUnit : int32_t {
    DEFAULT = 0,
    LINENUMBER = 1,
    BRACELIGHT = 2,
    BRACEBAD = 3,
    CONTROLCHAR = 4,
    INDENTGUIDE = 5,
    CALLTIP = 6,
    C_DEFAULT = 7,
    C_COMMENT = 8,
    C_COMMENTDOC = 9,
    C_COMMENTLINE = 10,
    C_COMMENTLINEDOC = 11,
    C_KEYWORD = 12,
    C_IDENTIFIER = 13,
    C_NUMBER = 14,
    C_STRING = 15,
    C_CHARACTER = 16,
    C_OPERATOR = 17,
    VULD_DEFAULT = 18,
    VULD_COMMENT = 19,
    VULD_IDENTIFIER = 20,
    VULD_OPERATOR = 21,
    VULD_INSTRUCTION = 22,
    VULD_INREGISTER = 23,
    VULD_OUTREGISTER = 24,
    VULD_TEMPREGISTER = 25,
    VULD_SWIZZLE = 26,
    VULD_TEXPARAMETER = 27,
    VULD_OFFSET = 28,
};

enum class WrapMode : int32_t { NONE = 0, WORD = 1, CHAR = 2 };

// The values are single bits that combine into one mask: MATCHCASE with REGEXP is 1 + 8 = 9.
enum SearchFlag : int32_t {
    SearchFlag_MATCHCASE = 1,
    SearchFlag_WHOLEWORD = 2,
    SearchFlag_WORDSTART = 4,
    SearchFlag_REGEXP = 8,
    SearchFlag_POSIX = 16,
};

enum class FoldingPreset : int32_t { ARROW = 0, PLUSMINUS = 1, CIRCLETREE = 2, SQUARETREE = 3 };

// Modifier flags of ClearShortcut.
enum ShortcutFlag : uint8_t { kShortcut_Control = 1, kShortcut_Shift = 2, kShortcut_Alt = 16 };

}
