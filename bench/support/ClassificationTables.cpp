// The four classification tables: rules in table order, values numbered as the scripts order them.
#include "bench/support/ClassificationTables.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/tests/support/RuleLiterals.h"

namespace telemetry::bench {

namespace {

using telemetry::testing::fillRules;
using telemetry::testing::none;
using R = telemetry::testing::RuleLiteral;

void fillTimeCategories(MetricRuleTable& table)
{
    // Narrow rules stand ahead of the wider prefixes that also cover them: ".zq.doframe" before
    // ".zq", ".rend.text" before ".rend", and "." after every other dotted name. A new rule
    // belongs above any prefix that would cover it. Several rows may share a first number, as the
    // ".player.mouse" and ".player.key" rows share 2.
    fillRules(table, {
        {".rend.gl.lock", R::exact, 17, none, 17},
        {".rend.gl.swap", R::exact, 17, none, 17},
        {".rend.gl.unlock", R::exact, 17, none, 17},
        {".rend.screen.swap", R::exact, 17, none, 17},
        {".player.message.send", R::exact, 18, none, 18},
        {".player.message.receive", R::exact, 18, none, 18},
        {".player.condition.wait", R::exact, 18, none, 18},
        {".qvx.parse", R::exact, 3, 5},
        {".qvxtags", R::exact, 3, 5},
        {".player.abcdecode", R::exact, 3, 5},
        {".zq.doactions", R::exact, 13, 15},
        {".zq.doframe", R::exact, 13, 15},
        {".player.enterframe", R::exact, 2, 5},
        {".player.exitframe", R::exact, 2, 5},
        {".player.framelabel", R::exact, 2, 5},
        {".player.fullScreenInteractiveAccepted", R::exact, 2, 5},
        {".player.fullscreen", R::exact, 2, 5},
        {".player.load", R::exact, 2, 5},
        {".player.render", R::exact, 2, 5},
        {".player.timer", R::exact, 2, 5},
        {".zq", R::prefix, 15},
        {".network", R::prefix, 6},
        {".rend.bitmapdata", R::prefix, 10, 11},
        {".optimize.rend.bitmapdata", R::prefix, 10, 11},
        {".player.bitmapdata", R::prefix, 10, 11},
        {".rend.text", R::prefix, 9, 11},
        {".rend.update.object.text", R::prefix, 9, 11},
        {".rend.buildbits", R::prefix, 8, 11},
        {".rend", R::prefix, 11},
        {".optimize.rend", R::prefix, 11},
        {".gc", R::prefix, 4, 5},
        {".player.key", R::prefix, 2, 5},
        {".player.mouse", R::prefix, 2, 5},
        {".player.touch", R::prefix, 2, 5},
        {".player.gesture", R::prefix, 2, 5},
        {".", R::prefix, 5},
        {"", R::prefix, 12, 15},
        {"", R::prefix, 16},
        {"", R::prefix, 1},
        {"", R::prefix, 14},
        {"", R::prefix, 7},
    });
}

void fillMemoryCategories(MetricRuleTable& table)
{
    // The second number of a row is the first number of another: ".mem.bitmap.source" pairs 16
    // with 17, the number of ".mem.bitmap". The three rows without a name supply 10, 7 and 1,
    // which no named row has; with them the first numbers cover 1 to 18. Renumbering a row
    // therefore means changing each row that refers to it.
    fillRules(table, {
        {".mem.bitmap", R::exact, 17, none, 5},
        {".mem.bitmap.source", R::exact, 16, 17},
        {".mem.bitmap.data", R::exact, 14, 17},
        {".mem.bitmap.image", R::exact, 15, 17},
        {".mem.bitmap.cache", R::exact, 12, 17},
        {".mem.bitmap.filter", R::exact, 13, 17},
        {".mem.bitmap.display", R::exact, 11, 17},
        {".mem.managed", R::exact, none, none, 5},
        {".mem.managed.used", R::exact, 18},
        {".mem.script", R::exact, 6, none, 5},
        {".mem.bytearray", R::exact, 9, none, 5},
        {".mem.bytearray.brisal", R::exact, 8, 9},
        {".mem.used", R::exact, 5},
        {".mem.network", R::exact, 4, 5},
        {".mem.otherinstances", R::exact, 2, 5},
        {".mem.telemetry.overhead", R::exact, 3, 5},
        {nullptr, R::exact, 10, 17},
        {nullptr, R::exact, 7, 9},
        {nullptr, R::exact, 1, 5},
    });
}

void fillEventTracks(MetricRuleTable& table)
{
    // The three exactIgnored rows carry no number and precede ".network.", whose prefix also
    // covers them; they single out request details from the other network metrics. Different
    // sources can share a track number: ".player.mouse", ".player.touch" and ".zq.mouse" all give
    // 1, and both key prefixes give 2.
    fillRules(table, {
        {".player.mouse", R::prefix, 1},
        {".player.touch", R::prefix, 1},
        {".player.gesture", R::prefix, 1},
        {".player.key", R::prefix, 2},
        {".network.request.time", R::exactIgnored, none},
        {".network.request.id", R::exactIgnored, none},
        {".network.requesturl", R::exactIgnored, none},
        {".network.", R::prefix, 3},
        {".player.timer", R::prefix, 4},
        {".rend.screen", R::exact, 5},
        {".trace", R::prefix, 6},
        {".zq.mouse", R::prefix, 1},
        {".zq.key", R::prefix, 2},
    });
}

void fillGPUCategories(MetricRuleTable& table)
{
    // In a compressed row the third number is the first number of its uncompressed counterpart:
    // ".3d.resource.mem.texture.compressed" has 7, 9, 8, and ".3d.resource.mem.texture" has 8. The
    // six texture rows share 9 as their second number, which no row here has as its first. All
    // rules match exactly, so the longer compressed names cannot be caught by the shorter ones.
    fillRules(table, {
        {".3d.resource.mem.texture", R::exact, 8, 9},
        {".3d.resource.mem.cubetexture", R::exact, 6, 9},
        {".3d.resource.mem.rectangletexture", R::exact, 4, 9},
        {".3d.resource.mem.texture.compressed", R::exact, 7, 9, 8},
        {".3d.resource.mem.cubetexture.compressed", R::exact, 5, 9, 6},
        {".3d.resource.mem.rectangletexture.compressed", R::exact, 3, 9, 4},
        {".3d.resource.mem.program", R::exact, 10},
        {".3d.resource.mem.indexbuffer", R::exact, 2},
        {".3d.resource.mem.vertexbuffer", R::exact, 1},
    });
}

}

void fillClassificationTables(TelemetryDataBase& database)
{
    database.setMemoryMetrics(".mem.total", ".mem.used");
    database.set3DMetrics(".3d.resource.drawCalls", ".rend.pordash.present");
    database.setCPUUsageMetric(".player.cpu");
    // Each table goes to a store of its own, so the same number means different things in
    // different stores: 17 belongs to ".rend.gl.swap" in the first and to ".mem.bitmap" in the
    // second.
    fillTimeCategories(database.categoryStore);
    fillMemoryCategories(database.memoryStore);
    fillEventTracks(database.eventStore);
    fillGPUCategories(database.gpuStore);
}

}
