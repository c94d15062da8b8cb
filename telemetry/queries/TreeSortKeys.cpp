// Sort keys of a tree's nodes: one display text and category per distinct name, ranked by text.
#include "telemetry/queries/TreeSortKeys.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace telemetry {

std::string sortingText(std::string text)
{
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The comparison is on the unsigned byte, since a plain char may be signed and would then
        // hold 0xC0 and above as negative numbers. 0xD7 is the multiplication sign, which has no
        // lower case; 0xC9 becomes 0xE9.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
            c = static_cast<char>(byte + 32);
    }
    return text;
}

int32_t topCategory(MetricRuleTable& rules, uint32_t nameId)
{
    const std::optional<MetricRuleResult> rule = rules.lookup(nameId);
    int32_t category = rule ? rule->value : -1;
    std::vector<int32_t> walked;
    for (int32_t parent = rules.parentValue(category); parent != -1; parent = rules.parentValue(category)) {
        walked.push_back(category);
        // With parents 1 to 2 to 3 to 1, a walk from 1 reaches 3, finds 1 among the walked values
        // and gives 3. A value that is its own parent ends at once with itself.
        if (std::find(walked.begin(), walked.end(), parent) != walked.end())
            break;
        category = parent;
    }
    return category;
}

uint32_t displayNameOf(TelemetryDataBase& database, uint32_t nameId, bool isFunction,
                       IFriendlyNameTranslator* translator)
{
    const uint32_t friendly = database.getFriendlyNameId(nameId, isFunction, translator);
    return friendly != 0 ? friendly : nameId;
}

void TreeSortKeys::make(const AggregateMetricForest& forest, TelemetryDataBase& database,
                        IFriendlyNameTranslator* translator)
{
    struct Name {
        std::string text;
        int32_t category;
    };
    std::vector<Name> names;
    std::unordered_map<uint32_t, uint32_t> nameOfWord;  // name id << 1 | function flag -> index in names
    std::vector<uint32_t> nameOfNode(forest.nodes.size(), 0);
    for (uint32_t node = 1; node < forest.nodes.size(); ++node) {
        const AggregateMetric& metric = forest.node(node);
        const uint32_t nameId = nameIdOf(metric);
        // The index stored is the size before the push below, so a new name must be pushed
        // straight away to land at that index. The flag is part of the key because the friendly
        // name is looked up with it.
        const auto [found, added] = nameOfWord.emplace(nameId << 1 | (metric.isZQFunction ? 1 : 0), names.size());
        if (added) {
            const uint32_t display = displayNameOf(database, nameId, metric.isZQFunction, translator);
            names.push_back({sortingText(database.strings.getStringOrEmpty(display)),
                             topCategory(database.categoryStore, nameId)});
        }
        nameOfNode[node] = found->second;
    }

    std::vector<uint32_t> byText(names.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(), [&names](uint32_t a, uint32_t b) { return names[a].text < names[b].text; });
    std::vector<uint32_t> rankOfName(names.size(), 0);
    // Ranks rise only where the text changes: the texts a, b, b, c get 0, 1, 1, 2. The sort need
    // not be stable, as equal texts share a rank whatever their order.
    for (size_t i = 1; i < byText.size(); ++i)
        rankOfName[byText[i]] = rankOfName[byText[i - 1]] + (names[byText[i - 1]].text < names[byText[i]].text ? 1 : 0);

    // Replaces the keys of an earlier call. Slot 0 keeps this default because both node loops
    // start at 1, so node ids index the keys directly.
    keys_.assign(forest.nodes.size(), Key{0, -1});
    for (uint32_t node = 1; node < forest.nodes.size(); ++node)
        keys_[node] = {rankOfName[nameOfNode[node]], names[nameOfNode[node]].category};
}

}
