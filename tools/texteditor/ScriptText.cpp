// Quoting and splitting of texteditor-script lines.
#include "tools/texteditor/ScriptText.h"

#include <cstdio>

namespace texteditor_script {

namespace {

// Turns a script line into words and quoted texts, and bytes back into a quoted text. Tokenize
// walks the line once with an index that it shares with ReadQuoted, which moves it past the
// closing quote; HexValue gives -1 for a character that is no hex digit. Errors travel as a false
// or empty result with the reason in the caller's string. What Quote writes reads back through
// Tokenize as the same bytes.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting after its opening quote; `at` ends after the closing quote.
bool ReadQuoted(const std::string& line, size_t& at, std::string& text, std::string& reason)
{
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"')
            return true;
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text counts as not
        // closed.
        if (at >= line.size())
            break;
        const char escape = line[at++];
        switch (escape) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'x': {
            // Both digits are checked against the line's end before they are read, and a missing
            // one counts as a bad one. With "41" high is 4 and low is 1, which gives byte 65, the
            // letter A.
            const int high = at < line.size() ? HexValue(line[at]) : -1;
            const int low = at + 1 < line.size() ? HexValue(line[at + 1]) : -1;
            if (high < 0 || low < 0) {
                reason = "bad \\x escape";
                return false;
            }
            text += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            reason = std::string("unknown escape \\") + escape;
            return false;
        }
    }
    // A reason that is already set is kept, so callers pass an empty string.
    if (reason.empty())
        reason = "text not closed";
    return false;
}

}

std::optional<std::vector<Token>> Tokenize(const std::string& line, std::string& reason)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        // The carriage return counts as a blank, so lines that end in CR LF split like the others.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            ++at;
            Token token{"", true};
            if (!ReadQuoted(line, at, token.text, reason))
                return std::nullopt;
            tokens.push_back(std::move(token));
        } else {
            // A word also ends at a quote or a '#', with no blank needed: ab"c" gives the word ab
            // and the text c, and ab#c gives ab alone.
            const size_t end = line.find_first_of(" \t\r#\"", at);
            const size_t stop = end == std::string::npos ? line.size() : end;
            tokens.push_back({line.substr(at, stop - at), false});
            at = stop;
        }
    }
    return tokens;
}

std::string Quote(const std::string& bytes)
{
    std::string quoted = "\"";
    for (const char c : bytes) {
        switch (c) {
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default:
            // The cast matters where char is signed: byte 0x80 would otherwise reach the format as
            // a negative int and print more than two digits.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                // Room for the backslash, the x, two digits and the closing zero.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                quoted += hex;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

}
