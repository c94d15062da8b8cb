// The component's regular-expression searches in its target, asked of it only where a match starts: each line it
// would search is scanned first, in time linear in the line, so that its search never tries a start that fails.
#pragma once

#include "qeltexteditor/RegexStarts.h"
#include "qeltexteditor/TextTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qeltexteditor {

class QELScintillaView;

class RegexTargetSearch {
public:
    // The component's answer to a search of `pattern` under its search flags from `start` to `end` (backwards when
    // start is greater): the position of the match, the target on it, or -1, the target set to the range. None when
    // the search is left to the component.
    std::optional<int32_t> Find(QELScintillaView& view, const TextString& pattern, int32_t start, int32_t end);

    // While one lives, searches take the component's search flags, encoding and word characters as they were at
    // its first search: for the searches of one operation, which change none of them.
    class SettingsHeld {
    public:
        explicit SettingsHeld(RegexTargetSearch& search);
        ~SettingsHeld();
        SettingsHeld(const SettingsHeld&) = delete;
        SettingsHeld& operator=(const SettingsHeld&) = delete;

    private:
        RegexTargetSearch& search_;
    };

private:
    struct Range;
    // What the component's regular-expression searches depend on besides the pattern.
    struct Settings {
        int32_t flags = 0;
        bool utf8 = false;
        bool followed = false;  // a search this follows: a regular expression, CR and LF the only line ends
        std::string wordChars;
    };

    const Settings& CurrentSettings(QELScintillaView& view);
    // The pattern read under the settings; null when left to the component.
    const RegexStarts* Starts(const TextString& pattern, const Settings& settings);
    std::optional<int32_t> Forward(const RegexStarts& starts, const Range& range);
    std::optional<int32_t> Backward(const RegexStarts& starts, const Range& range);
    // The component's search of the last pattern read, forwards from `start` to `end`.
    int32_t SearchFrom(QELScintillaView& view, int32_t start, int32_t end) const;

    Settings settings_;
    bool holding_ = false;  // a SettingsHeld lives
    bool held_ = false;     // and settings_ are what it holds
    // The last pattern read, and under what.
    TextString pattern_;
    int32_t readFlags_ = 0;
    std::string readWordChars_;
    std::optional<RegexStarts> starts_;
    bool read_ = false;
};

}
