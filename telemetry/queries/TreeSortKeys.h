// What the nodes of a tree object sort by: the rank of the lower-cased display name and the top category of each name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry {

class AggregateMetricForest;
class IFriendlyNameTranslator;
class MetricRuleTable;
class TelemetryDataBase;

// The text a name sorts by: its bytes lower-cased as 16-bit characters are, so that byte order is the
// order of those characters (A-Z and the Latin-1 capitals gain 32).
std::string sortingText(std::string text);

// The category of a name: the value of its first category rule (-1 for none), then the parent values
// up to the top. Parents that form a ring end the walk where the ring closes.
int32_t topCategory(MetricRuleTable& rules, uint32_t nameId);

// The display name id of a name: its friendly name (translated now when a translator is given and it is
// not yet), or the name itself when it has none.
uint32_t displayNameOf(TelemetryDataBase& database, uint32_t nameId, bool isFunction,
                       IFriendlyNameTranslator* translator);

// Made once per distinct name and flag while the caller holds the run; read without it from then on.
class TreeSortKeys {
public:
    void make(const AggregateMetricForest& forest, TelemetryDataBase& database, IFriendlyNameTranslator* translator);
    bool made() const { return !keys_.empty(); }

    // Nodes whose display names are equal have equal ranks; a lower rank sorts first.
    uint32_t nameRank(uint32_t node) const { return keys_[node].nameRank; }
    int32_t category(uint32_t node) const { return keys_[node].category; }

private:
    struct Key {
        uint32_t nameRank;
        int32_t category;
    };
    std::vector<Key> keys_;
};

}
