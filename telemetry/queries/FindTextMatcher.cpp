// Matching names against the find text, each string id tested once per text.
#include "telemetry/queries/FindTextMatcher.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/IFriendlyNameTranslator.h"

namespace telemetry {

namespace {

// Bytes of 0x80 and above stay as they are.
char asciiUpper(char c)
{
    // Plain range tests do not depend on the locale, unlike toupper.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}

void FindTextMatcher::setPattern(std::string_view text)
{
    std::string upper(text), lower(text);
    for (char& c : upper)
        c = asciiUpper(c);
    for (char& c : lower)
        c = asciiLower(c);
    // Compared after folding, so "Foo" following "foo" counts as the same text and keeps the
    // results.
    if (upper == upper_ && lower == lower_)
        return;
    upper_ = std::move(upper);
    lower_ = std::move(lower);
    // Every stored result answers for the old text only, so all the arrays must be emptied
    // together.
    results_.clear();
    for (GrowableArray<uint8_t>& results : displayNameResults_)
        results.clear();
    valueTextResults_.clear();
}

bool FindTextMatcher::contains(std::string_view candidate) const
{
    // An empty search text passes this test and is found at position 0 of any candidate that is
    // not empty.
    if (candidate.empty() || candidate.size() < upper_.size())
        return false;
    for (size_t at = 0; at + upper_.size() <= candidate.size(); ++at) {
        size_t i = 0;
        // Each character may match in either case, so the text "fo" also finds "fO".
        while (i < upper_.size() && (candidate[at + i] == upper_[i] || candidate[at + i] == lower_[i]))
            ++i;
        if (i == upper_.size())
            return true;
    }
    return false;
}

bool FindTextMatcher::matchesDisplayName(uint32_t stringId, bool isFunction, IFriendlyNameTranslator* translator)
{
    // Keeps an id outside the string table from reaching the result array.
    if (stringId >= database_.strings.count())
        return false;
    // The result is stored under the original name's id, while matchesString stores its own under
    // the id of the display name.
    uint8_t& result = displayNameResults_[isFunction ? 1 : 0][stringId];
    if (result == unknown)
        result = database_.isOrdinaryName(stringId, isFunction)
                         && matchesString(database_.getFriendlyNameId(stringId, isFunction, translator))
                     ? matching
                     : notMatching;
    return result == matching;
}

bool FindTextMatcher::matchesValueText(uint32_t nodeIndex, IFriendlyNameTranslator* translator)
{
    // Nothing is stored here, so a later call with a translator still tests the node.
    if (!translator)
        return false;
    uint8_t& result = valueTextResults_[nodeIndex];
    if (result == unknown) {
        const uint32_t text = translator->valueMetricName(nodeIndex, database_.forest);
        // Text id 0 counts as no text and is kept as a mismatch.
        result = text != 0 && matchesString(text) ? matching : notMatching;
    }
    return result == matching;
}

bool FindTextMatcher::matchesString(uint32_t stringId)
{
    const char* text = database_.strings.getString(stringId);
    // An id without a string is answered before a result is stored for it.
    if (!text)
        return false;
    uint8_t& result = results_[stringId];
    if (result == unknown)
        result = contains(text) ? matching : notMatching;
    return result == matching;
}

FindTextMatcher& findTextMatcherOf(TelemetryDataBase& database)
{
    // The matcher refers back to the database that holds it.
    if (!database.findTextMatcher)
        database.findTextMatcher.reset(
            new FindTextMatcher(database), [](FindTextMatcher* dropped) { delete dropped; },
            [](const FindTextMatcher* kept) { return kept->memoryUse(); });
    return *database.findTextMatcher.get();
}

}
