// The search text of the find functions, matched case-insensitively, with its result per string id.
#pragma once

#include "telemetry/database/GrowableArray.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace telemetry {

class IFriendlyNameTranslator;
class TelemetryDataBase;

class FindTextMatcher {
public:
    explicit FindTextMatcher(TelemetryDataBase& database) : database_(database) {}

    // A different text forgets every result.
    void setPattern(std::string_view text);
    // Whether the string holds the text, ASCII letters compared without case. With useDisplayName
    // the string must be an ordinary name and its display name is tested instead.
    // Inline once known, since a search asks it of every node and sampled frame.
    bool matches(uint32_t stringId, bool isFunction, bool useDisplayName, IFriendlyNameTranslator* translator)
    {
        const GrowableArray<uint8_t>& known = useDisplayName ? displayNameResults_[isFunction ? 1 : 0] : results_;
        if (stringId < known.size() && known.begin()[stringId] != unknown)
            return known.begin()[stringId] == matching;
        return useDisplayName ? matchesDisplayName(stringId, isFunction, translator) : matchesString(stringId);
    }
    // Whether the text the value node of the run forest is shown as holds the text; tested once
    // per node, without a translator never.
    bool matchesValueText(uint32_t nodeIndex, IFriendlyNameTranslator* translator);
    // Whether the text occurs in candidate; an empty candidate holds nothing.
    bool contains(std::string_view candidate) const;

    uint64_t memoryUse() const
    {
        return results_.memoryUse() + displayNameResults_[0].memoryUse() + displayNameResults_[1].memoryUse()
            + valueTextResults_.memoryUse();
    }

private:
    enum Result : uint8_t { unknown = 0, matching = 1, notMatching = 2 };

    bool matchesString(uint32_t stringId);
    bool matchesDisplayName(uint32_t stringId, bool isFunction, IFriendlyNameTranslator* translator);

    TelemetryDataBase& database_;
    std::string upper_;
    std::string lower_;
    GrowableArray<uint8_t> results_{unknown, 2000};
    // By the name whose display name was tested, for functions and for other names, so that the
    // display name is looked up once per name.
    GrowableArray<uint8_t> displayNameResults_[2]{{unknown, 2000}, {unknown, 2000}};
    // By node, so that the script side formats each value once per text.
    GrowableArray<uint8_t> valueTextResults_{unknown, 2000};
};

// The database's matcher, made on first use.
FindTextMatcher& findTextMatcherOf(TelemetryDataBase& database);

}
