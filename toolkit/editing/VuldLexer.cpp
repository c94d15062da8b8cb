// The Vuld lexer: a line scanner with two states, inside angle brackets and inside square brackets.
#include "toolkit/editing/VuldLexer.h"

#include <algorithm>
#include <cctype>

namespace editing {

namespace {

// Scans text once from front to back and writes one style per byte, chosen from the token's first
// byte, the word lists and three flags that carry context along a line. Words are lower-cased both
// when a list is stored and when one is looked up, so case does not matter. A line break clears
// the flags, which is why any stretch that begins at a line's start can be styled alone. Bytes
// from 0x80 up count as word bytes, so letters beyond ASCII do not break a word.
bool wordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string lowered(std::string_view word)
{
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

size_t wordEnd(std::string_view text, size_t at)
{
    while (at < text.size() && wordByte(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

}

// Replaces the whole list. The text is kept as given for GetWordList, while the set holds the
// lower-cased words: "MOV add" is stored as mov and add.
void VuldLexer::SetWordList(int32_t list, std::string_view words)
{
    if (list < 0 || list >= kListCount)
        return;
    texts_[static_cast<size_t>(list)] = std::string(words);
    std::unordered_set<std::string>& set = words_[static_cast<size_t>(list)];
    set.clear();
    for (size_t at = 0; at < words.size();) {
        const size_t start = words.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos)
            break;
        // After the last word the search finds nothing and answers npos, which min turns into the
        // end of the text.
        const size_t end = std::min(words.find_first_of(" \t\r\n", start), words.size());
        set.insert(lowered(words.substr(start, end - start)));
        at = end;
    }
}

const std::string& VuldLexer::GetWordList(int32_t list) const
{
    // Static, so the reference returned for an index outside the lists stays valid.
    static const std::string none;
    return list >= 0 && list < kListCount ? texts_[static_cast<size_t>(list)] : none;
}

bool VuldLexer::InList(int32_t list, std::string_view word) const
{
    const auto& set = words_[static_cast<size_t>(list)];
    return !set.empty() && set.count(lowered(word)) != 0;
}

// Lists are tried in order and the first match wins: a word in both list 0 and list 3 is styled as
// an instruction.
uint8_t VuldLexer::StyleOfWord(std::string_view word, bool inAngles) const
{
    if (inAngles)
        return InList(5, word) ? kVuld_TexParameter : kVuld_Identifier;
    static constexpr uint8_t kListStyles[] = {kVuld_Instruction, kVuld_InRegister, kVuld_OutRegister, kVuld_TempRegister};
    for (int32_t list = 0; list < 4; ++list) {
        if (InList(list, word))
            return kListStyles[list];
    }
    return kVuld_Identifier;
}

void VuldLexer::Style(std::string_view text, uint8_t* styles) const
{
    bool inAngles = false;
    bool inBrackets = false;
    bool afterDot = false;
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n' || c == '\r') {
            inAngles = inBrackets = afterDot = false;
            styles[at++] = kVuld_Default;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            std::fill(styles + at, styles + end, static_cast<uint8_t>(kVuld_Comment));
            at = end;
        } else if (c == ' ' || c == '\t') {
            styles[at++] = kVuld_Default;
        } else if (inBrackets && (digit(c) || ((c == '+' || c == '-') && at + 1 < text.size() &&
                                                digit(static_cast<unsigned char>(text[at + 1]))))) {
            // A sign gets here only with a digit after it, so in [va0.x+4] the +4 becomes one
            // offset.
            size_t end = at + 1;
            while (end < text.size() && (digit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            std::fill(styles + at, styles + end, static_cast<uint8_t>(kVuld_Offset));
            at = end;
        } else if (wordByte(c)) {
            const size_t end = wordEnd(text, at);
            if (afterDot) {
                // Letters after a dot are looked up one by one. With x and y in list 4, .xq styles
                // x as swizzle and q as identifier.
                for (size_t i = at; i < end; ++i)
                    styles[i] = InList(4, text.substr(i, 1)) ? kVuld_Swizzle : kVuld_Identifier;
            } else {
                std::fill(styles + at, styles + end, StyleOfWord(text.substr(at, end - at), inAngles));
            }
            afterDot = false;
            at = end;
        } else {
            // Depth is not counted: one closing bracket ends the state however many were opened.
            // Any punctuation other than a dot clears afterDot.
            inAngles = c == '<' ? true : c == '>' ? false : inAngles;
            inBrackets = c == '[' ? true : c == ']' ? false : inBrackets;
            afterDot = c == '.';
            styles[at++] = kVuld_Operator;
        }
    }
}

}
