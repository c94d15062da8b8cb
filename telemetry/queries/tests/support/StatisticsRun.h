// A run fed through the builder for the statistics tests: small classification tables, feeding at absolute times.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/tests/support/FakeFriendlyNameTranslator.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/tests/support/RuleLiterals.h"
#include "telemetry/queries/tests/support/TimedFeed.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry::testing {

// Time: 1 Other, 2 Rendering, 3 Text (in Rendering), 4 Script, 5 Waiting (packages by context).
// Memory: 1 Other, 2 Bitmap, 3 BitmapData (in Bitmap), 4 ByteArrays, 5 Brisal (in ByteArrays).
// GPU: 1 Vertex, 2 Textures, 3 Base (in Textures), 4 Compressed (in Textures, taken out of Base).
// Events: 1 Mouse, 2 Timer, 3 Trace.
inline void fillStatisticsTables(TelemetryDataBase& db)
{
    using R = RuleLiteral;
    fillRules(db.categoryStore, {{".rend.gl.swap", R::exact, 5, none, 5},
                                 {".rend.text", R::prefix, 3, 2},
                                 {".rend", R::prefix, 2},
                                 {".zq", R::prefix, 4},
                                 {".", R::prefix, 1}});
    fillRules(db.memoryStore, {{".mem.used", R::exact, 1},
                               {".mem.bitmap", R::exact, 2, none, 1},
                               {".mem.bitmap.data", R::exact, 3, 2},
                               {".mem.bytearray", R::exact, 4, none, 1},
                               {".mem.bytearray.brisal", R::exact, 5, 4},
                               {".mem.managed", R::exact, none, none, 1}});
    fillRules(db.gpuStore, {{".3d.resource.mem.vertexbuffer", R::exact, 1},
                            {".3d.resource.mem.texture", R::exact, 3, 2},
                            {".3d.resource.mem.texture.compressed", R::exact, 4, 2, 3}});
    fillRules(db.eventStore, {{".player.mouse", R::prefix, 1}, {".player.timer", R::prefix, 2}, {".trace", R::exact, 3}});
    db.setMemoryMetrics(".mem.total", ".mem.used");
    db.set3DMetrics(".3d.resource.drawCalls", ".rend.pordash.present");
    db.setCPUUsageMetric(".player.cpu");
}

class StatisticsRun : public OwnedRun, public TimedFeed {
public:
    StatisticsRun() : TimedFeed(builder, db) { fillStatisticsTables(db); }

    FrameStatisticsRecord record(int32_t first, int32_t last, ValueSummary memory = ValueSummary::current,
                                 ValueSummary gpu = ValueSummary::current, bool noPeakTracking = false)
    {
        return computeFrameStatistics(db, first, last, memory, gpu, noPeakTracking, &translator);
    }

    static std::string dump(const FrameStatistics& record, bool withMemoryStatistics = false)
    {
        std::ostringstream out;
        record.writeText(out, withMemoryStatistics);
        return out.str();
    }

    FakeFriendlyNameTranslator translator;
};

}
