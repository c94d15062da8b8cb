// The search for the next frame whose metrics, samples, allocations or 3D commands contain a text.
#pragma once

#include <cstdint>
#include <optional>

namespace telemetry {

class FindTextMatcher;
class IFriendlyNameTranslator;
class TelemetryDataBase;

// Where a hit shows, in the order the sources are searched.
enum class SearchPanel : uint8_t { metricSequence, sampler, memoryAllocations, quelt3dRendering, redrawnRegions };

const char* searchPanelName(SearchPanel panel);

struct SearchHit {
    int32_t frame;  // 0-based
    SearchPanel panel;
};

// From frame (0-based) forwards, or backwards before it; when nothing is found, once more from the
// first frame or from the end. Only hits before the frame in progress count; the earliest
// (forwards) or the latest (backwards) wins, and on equal times the later source.
std::optional<SearchHit> findFrameContainingText(TelemetryDataBase& database, FindTextMatcher& matcher,
                                                 int32_t frame, bool backwards, bool verbose,
                                                 IFriendlyNameTranslator* translator);

}
