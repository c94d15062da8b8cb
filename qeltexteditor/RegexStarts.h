// Where the editing component's regular expressions can match on a line, found in time linear in the line: the
// pattern read as the component compiles it, then passes over the line that follow every way of matching at once.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qeltexteditor {

class RegexStarts {
public:
    using ByteSet = std::bitset<256>;

    // The component's regular expression under its case and POSIX flags, over its word characters. None for what
    // is left to the component: back references, a word boundary a match can begin with, a pattern the component
    // refuses, and uncommon forms of character classes.
    static std::optional<RegexStarts> Read(std::string_view pattern, bool matchCase, bool posix,
                                           const ByteSet& wordChars);

    // Whether the component skips a line whose search starts after the line's beginning ("^" first), or ends
    // before the line's end ("$" last, not after a backslash).
    bool NeedsLineStart() const { return needsLineStart_; }
    bool NeedsLineEnd() const { return needsLineEnd_; }

    // A line as the component searches it, its bytes from where the search starts on it to where it ends there:
    // where on it the first match starts, or -1.
    int64_t FirstStart(std::string_view line) const;
    // Where on the line the component's backward search lands: on the first match start, then up to 1000 times on
    // the first start after the one it holds. -1 without a match.
    int64_t BackwardStart(std::string_view line) const;

private:
    enum class Kind : uint8_t { One, Any, Optional, LineStart, LineEnd, WordStart, WordEnd };
    // One, Any (any number) and Optional take a byte of `bytes`; the others assert where they stand.
    struct Item {
        Kind kind;
        ByteSet bytes;
    };

    class Reader;

    bool Holds(Kind assertion, std::string_view line, std::size_t at) const;
    bool IsWord(std::string_view line, std::size_t at) const;
    // Whether a match can start at `at` from each item, given whether it can one byte further on.
    void MatchesFrom(std::string_view line, std::size_t at, const char* further, char* here) const;
    // Whether item `i` takes `byte`.
    bool Takes(std::size_t i, unsigned char byte) const { return takes_[i * 256 + byte] != 0; }

    std::vector<Item> items_;
    std::vector<char> takes_;  // 256 a item: whether it takes each byte
    ByteSet wordChars_;
    bool needsLineStart_ = false;
    bool needsLineEnd_ = false;
    bool lineEndOnly_ = false;  // "$" alone, which the component finds at the end of the line at once
};

}
