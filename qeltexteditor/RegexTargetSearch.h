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
    // start is greater), the target set to that range: the position of the match with the target on it, or -1 with
    // the target as it was. None when the search is left to the component, the target as it was.
    std::optional<int32_t> Find(QELScintillaView& view, const TextString& pattern, int32_t start, int32_t end);

private:
    struct Range;

    // The pattern read under the component's flags and word characters; null when left to the component.
    const RegexStarts* Starts(QELScintillaView& view, const TextString& pattern, int32_t flags);
    std::optional<int32_t> Forward(QELScintillaView& view, const RegexStarts& starts, const Range& range);
    std::optional<int32_t> Backward(QELScintillaView& view, const RegexStarts& starts, const Range& range);
    // The component's search of the last pattern read, forwards from `start` to `end`.
    int32_t SearchFrom(QELScintillaView& view, int32_t start, int32_t end) const;

    // The last pattern read, and what it was read under.
    TextString pattern_;
    int32_t flags_ = 0;
    std::string wordChars_;
    std::optional<RegexStarts> starts_;
    bool read_ = false;
};

}
