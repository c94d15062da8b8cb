// The text search over the four sources of a run, each scanned from the start time towards the best hit so far.
#include "telemetry/queries/TextSearch.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/GrowableArray.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/PreorderWalk.h"

#include "quelt3d/commands/Command3D.h"

#include <vector>

namespace telemetry {

namespace {

struct Hit {
    uint64_t time;
    SearchPanel panel;
};

// Length-prefixed arrays of name ids, read element by element.
template <typename Store, typename Visit>
bool anyPrefixedEntry(const Store& store, uint32_t index, Visit test)
{
    const uint32_t size = store.size();
    if (index == 0 || index >= size)
        return false;
    const uint32_t length = store.at(index);
    if (length >= size - index)
        return false;
    for (uint32_t k = 1; k <= length; ++k)
        if (test(store.at(index + k)))
            return true;
    return false;
}

// First index in [first, end) whose time is not below t.
template <typename TimeOf>
uint32_t firstAtOrAfter(uint32_t first, uint32_t end, uint64_t t, TimeOf timeOf)
{
    while (first < end) {
        const uint32_t middle = first + (end - first) / 2;
        if (timeOf(middle) < t)
            first = middle + 1;
        else
            end = middle;
    }
    return first;
}

class TextSearch {
public:
    TextSearch(TelemetryDataBase& database, FindTextMatcher& matcher, bool verbose, IFriendlyNameTranslator* translator)
        : database_(database), forest_(database.forest), matcher_(matcher), verbose_(verbose), translator_(translator),
          rules_(database)
    {
    }

    // The frame the search starts at: frame, or the frame in progress when frame is not below it or
    // negative; none when no frame has begun.
    std::optional<int32_t> startFrame(int32_t frame) const
    {
        const int32_t inProgress = database_.getFrameCount() - 2;
        if (inProgress < 0)
            return std::nullopt;
        return frame < 0 || frame > inProgress ? inProgress : frame;
    }

    std::optional<Hit> run(int32_t frame, bool backwards)
    {
        const std::optional<int32_t> from = startFrame(frame);
        if (!from)
            return std::nullopt;
        const int32_t inProgress = database_.getFrameCount() - 2;
        backwards_ = backwards;
        start_ = database_.getFrameStartTime(*from);
        best_.reset();
        // Forwards, hits from the frame in progress on are never taken: the scans stop before it.
        bound_ = backwards ? 0 : database_.getFrameStartTime(inProgress);
        if (!backwards && bound_ == 0)
            return std::nullopt;
        if (!backwards)
            --bound_;
        searchMetrics(*from);
        searchSamples();
        searchAllocations();
        searchCommands();
        return best_;
    }

private:
    // Scans stop past the bound; equal times are still taken, since the later source wins them.
    bool beyondBound(uint64_t time) const { return backwards_ ? time < bound_ : time > bound_; }
    bool counts(uint64_t time) const { return backwards_ ? time < start_ : time >= start_; }

    void take(uint64_t time, SearchPanel panel)
    {
        best_ = Hit{time, panel};
        bound_ = time;
    }

    bool matchesName(uint32_t name, bool isFunction) { return matcher_.matches(name, isFunction, isFunction, translator_); }

    // A metric by its name; a value also by the text it is shown as.
    bool matchesMetric(uint32_t index, const Metric& node)
    {
        return matchesName(nameIdOf(node), false)
            || (isValueKind(kindOf(node)) && matcher_.matchesValueText(index, translator_));
    }

    SearchPanel metricPanel(uint32_t name)
    {
        return rules_.hasSummaryParent(name) ? SearchPanel::redrawnRegions : SearchPanel::metricSequence;
    }

    void searchMetrics(int32_t frame)
    {
        const uint32_t first = forest_.findTopLevelIndexForFrame(frame);
        if (first == MetricForest::none)
            return;
        const uint32_t count = forest_.getTopLevelCount();
        if (backwards_) {
            for (uint32_t position = first + 1; position-- > 0;)
                if (searchSubtreeBackwards(forest_.getTopLevelNode(position)))
                    return;
        } else {
            for (uint32_t position = first; position < count; ++position)
                if (searchSubtreeForwards(forest_.getTopLevelNode(position)))
                    return;
        }
    }

    // True once the scan is done: a hit, or a node past the bound (later nodes start later).
    bool visitMetric(uint32_t index)
    {
        const Metric& node = forest_.node(index);
        const uint64_t time = forest_.getNodeStartTime(index, node);
        if (beyondBound(time))
            return true;
        if (!counts(time) || !matchesMetric(index, node))
            return false;
        take(time, metricPanel(nameIdOf(node)));
        return true;
    }

    // In preorder, whose start times never fall.
    bool searchSubtreeForwards(uint32_t top)
    {
        return walkPreorder(forest_, top, [&](uint32_t index) {
            return visitMetric(index) ? WalkStep::stop : WalkStep::descend;
        });
    }

    // In reversed preorder (children last to first, then the node), whose start times never rise.
    bool searchSubtreeBackwards(uint32_t top)
    {
        struct Level {
            uint32_t node;
            std::vector<uint32_t> children;
        };
        std::vector<Level> levels;
        const auto open = [&](uint32_t index) {
            levels.push_back({index, {}});
            forEachChild(forest_, index, [&](uint32_t child) { levels.back().children.push_back(child); });
        };
        open(top);
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.children.empty()) {
                const uint32_t node = level.node;
                levels.pop_back();
                if (visitMetric(node))
                    return true;
                continue;
            }
            const uint32_t child = level.children.back();
            level.children.pop_back();
            open(child);
        }
        return false;
    }

    // Visits indices from the one at the start time towards the bound until test finds a hit.
    template <typename TimeOf, typename Test>
    void scan(uint32_t size, uint32_t atStart, SearchPanel panel, TimeOf timeOf, Test test)
    {
        if (backwards_) {
            for (uint32_t i = atStart; i-- > 1;) {
                const uint64_t time = timeOf(i);
                if (beyondBound(time))
                    return;
                if (counts(time) && test(i))
                    return take(time, panel);
            }
        } else {
            for (uint32_t i = atStart; i < size; ++i) {
                const uint64_t time = timeOf(i);
                if (beyondBound(time))
                    return;
                if (counts(time) && test(i))
                    return take(time, panel);
            }
        }
    }

    // The first index at or after the start time; the store's size when there is none.
    template <typename TimeOf>
    uint32_t indexAtStart(uint32_t size, TimeOf timeOf) const
    {
        return size <= 1 ? size : firstAtOrAfter(1, size, start_, timeOf);
    }

    void searchSamples()
    {
        const auto& samples = database_.samples;
        const auto timeOf = [&](uint32_t i) { return samples.at(i).time; };
        scan(samples.size(), indexAtStart(samples.size(), timeOf), SearchPanel::sampler, timeOf, [&](uint32_t i) {
            return anyPrefixedEntry(database_.stacks, samples.at(i).stackIndex,
                                    [&](uint32_t frame) { return matchesName(frame, true); });
        });
    }

    bool allocationMatches(const AllocationRecord& record)
    {
        if (matchesName(record.typeNameId, false))
            return true;
        const uint32_t stackId = record.stackId;
        return stackId != 0 && stackId < database_.allocationStackIndex.size()
               && anyPrefixedEntry(database_.objectAllocationStacks, database_.allocationStackIndex.at(stackId),
                                   [&](uint32_t frame) { return matchesName(frame, true); });
    }

    void searchAllocations()
    {
        const auto& records = database_.objectAllocationTraces;
        const auto timeOf = [&](uint32_t i) { return records.at(i).time; };
        scan(records.size(), indexAtStart(records.size(), timeOf), SearchPanel::memoryAllocations, timeOf,
             [&](uint32_t i) {
                 uint8_t& known = allocationResults_[i];
                 if (known == 0)
                     known = allocationMatches(records.at(i)) ? 1 : 2;
                 return known == 1;
             });
    }

    void searchCommands()
    {
        const auto& commands = database_.threeDCommands;
        const auto timeOf = [&](uint32_t i) {
            const quelt3d::commands::Command3D* command = commands.at(i);
            return command && command->time > 0 ? uint64_t(command->time) : 0;
        };
        scan(commands.size(), indexAtStart(commands.size(), timeOf), SearchPanel::quelt3dRendering, timeOf,
             [&](uint32_t i) { return matchesName(database_.getThreeDCommandText(i, verbose_), false); });
    }

    TelemetryDataBase& database_;
    MetricForest& forest_;
    FindTextMatcher& matcher_;
    bool verbose_;
    IFriendlyNameTranslator* translator_;
    NameRules rules_;
    bool backwards_ = false;
    uint64_t start_ = 0;
    uint64_t bound_ = 0;
    std::optional<Hit> best_;
    // Per allocation record, kept over both runs of one search: 0 not tested, 1 matches, 2 does not.
    GrowableArray<uint8_t> allocationResults_{0, 2000};
};

}

const char* searchPanelName(SearchPanel panel)
{
    static const char* const names[] = {"MetricSequence", "Sampler", "MemoryAllocations", "Quelt3dRendering",
                                        "RedrawnRegions"};
    return names[uint8_t(panel)];
}

std::optional<SearchHit> findFrameContainingText(TelemetryDataBase& database, FindTextMatcher& matcher,
                                                 int32_t frame, bool backwards, bool verbose,
                                                 IFriendlyNameTranslator* translator)
{
    TextSearch search(database, matcher, verbose, translator);
    std::optional<Hit> hit = search.run(frame, backwards);
    // Nothing from the frame on: once more from the run's far end, unless the search began there.
    const int32_t wrapFrame = backwards ? -1 : 0;
    if (!hit && search.startFrame(frame) != search.startFrame(wrapFrame))
        hit = search.run(wrapFrame, backwards);
    if (!hit)
        return std::nullopt;
    return SearchHit{database.getFrameAtTime(hit->time), hit->panel};
}

}
