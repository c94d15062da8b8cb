// Generating a run: span trees per frame fed in end order, value metrics, sampled stacks, frame marks.
#include "bench/support/GeneratedRun.h"

#include "bench/support/ClassificationTables.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <algorithm>
#include <random>
#include <string>

namespace telemetry::bench {

namespace {

// The order matters: addValues gives the first two entries sizes near 128 MiB and the rest about 4
// MiB each, going by position alone.
const char* const memoryNames[] = {
    ".mem.total", ".mem.used", ".mem.bitmap", ".mem.bitmap.source", ".mem.bitmap.data", ".mem.bitmap.image",
    ".mem.bitmap.cache", ".mem.bitmap.filter", ".mem.bitmap.display", ".mem.managed", ".mem.managed.used",
    ".mem.script", ".mem.bytearray", ".mem.bytearray.brisal", ".mem.network", ".mem.telemetry.overhead"};

const char* const gpuNames[] = {
    ".3d.resource.mem.texture", ".3d.resource.mem.cubetexture", ".3d.resource.mem.rectangletexture",
    ".3d.resource.mem.texture.compressed", ".3d.resource.mem.cubetexture.compressed",
    ".3d.resource.mem.rectangletexture.compressed", ".3d.resource.mem.program", ".3d.resource.mem.indexbuffer",
    ".3d.resource.mem.vertexbuffer"};

// Both times are absolute, in millionths of a second from the start of the run. The depth counts
// from 1 for a top-level span and settles the order of spans that end together.
struct GeneratedSpan {
    uint32_t name;
    uint64_t start;
    uint64_t end;
    uint32_t depth;
};

// Holds one builder for the whole run. Stream time only moves forward, so each step below must add
// its records in time order.
class RunGenerator {
public:
    RunGenerator(TelemetryDataBase& database, const RunShape& shape)
        : db_(database), builder_(database, false), shape_(shape), random_(shape.seed)
    {
        // Names are interned once here, so the frame loop works with ids alone.
        for (const char* name : generatedSpanNames())
            spanNames_.push_back(id(name));
        for (const char* name : memoryNames)
            memoryIds_.push_back(id(name));
        for (const char* name : gpuNames)
            gpuIds_.push_back(id(name));
        enter_ = id(".enter");
        frame_ = id(".qvx.frame");
        cpu_ = id(".player.cpu");
        drawCalls_ = id(".3d.resource.drawCalls");
        present_ = id(".rend.pordash.present");
        sample_ = id(".sampler.sample");
        // No stream carries these records; the bytes that would have carried them bound the samples.
        builder_.setReceivedBytes(uint64_t(1) << 40);
    }

    // Method names go in before the first sample refers to them. Pending records are flushed at
    // the end because no later frame follows to push out the last one.
    void run()
    {
        registerFunctions();
        builder_.addIntValue(id(".sampler.medianInterval"), 1000);
        for (int32_t n = 0; n < shape_.frames; ++n)
            addFrame(n);
        builder_.flushPending();
    }

private:
    uint32_t id(const std::string& text) { return internString(db_.strings, text); }
    // Computed from the frame number rather than by adding a rounded length, so rounding never
    // builds up: at 60 frames per second the starts are 0, 16666, 33333 and 50000. The 64-bit
    // product keeps long runs from overflowing.
    uint64_t frameStart(int32_t n) const { return uint64_t(n) * 1000000 / shape_.framesPerSecond; }
    // Both bounds are included, and lowest must not exceed highest. All choices share one engine,
    // so an added or moved call changes everything drawn after it.
    uint32_t draw(uint32_t lowest, uint32_t highest)
    {
        return std::uniform_int_distribution<uint32_t>(lowest, highest)(random_);
    }
    // The builder takes the distance from its current stream time. The subtraction is unsigned, so
    // the time must not lie before it.
    void enterAt(uint64_t time) { builder_.addTime(enter_, time - builder_.getStreamTime()); }

    void registerFunctions()
    {
        std::string names;
        for (uint32_t i = 0; i < shape_.functions; ++i) {
            // Function 250 becomes game.pkg28::Class39/method250; the trailing number keeps every
            // name distinct. Each name ends in a zero byte, which the size passed below includes.
            names += "game.pkg" + std::to_string(i % 37) + "::Class" + std::to_string(i % 211) + "/method"
                + std::to_string(i);
            names += '\0';
        }
        builder_.addStringList(id(".sampler.methodNameMap"), names.data(), uint32_t(names.size()));
    }

    void addFrame(int32_t n)
    {
        const uint64_t start = frameStart(n);
        const uint64_t end = frameStart(n + 1);
        enterAt(start);
        if (n > 0)
            builder_.addIntValue(frame_, n);
        addValues(n);
        // The margins keep the stream moving forward. In frame 0 at 60 frames per second spans lie
        // within 20 to 16466, the present mark falls at 16566 and the next frame enters at 16666.
        // A frame must be longer than these margins.
        addSpans(start + 20, end - 200);
        addSamples(start, end);
        builder_.addSpan(present_, 0, end - 100 - builder_.getStreamTime());
    }

    // Children stay below their parents' sizes so that the memory categories stay consistent.
    void addValues(int32_t n)
    {
        // A sawtooth climbing 16 a frame for 600 frames and then dropping back, with up to 4096 of
        // noise on top; it peaks at 13680.
        const int32_t wave = int32_t(draw(0, 4096)) + (n % 600) * 16;
        for (size_t i = 0; i < memoryIds_.size(); ++i)
            builder_.addIntValue(memoryIds_[i], i < 2 ? (1 << 27) - int32_t(i) * (1 << 22) + wave
                                                      : (1 << 22) + wave / int32_t(i + 1));
        for (size_t i = 0; i < gpuIds_.size(); ++i)
            builder_.addIntValue(gpuIds_[i], (1 << 20) * int32_t(i + 1) + wave);
        builder_.addDoubleValue(cpu_, draw(0, 1000) / 1000.0);
        builder_.addIntValue(drawCalls_, int32_t(draw(50, 500)));
    }

    void addSpans(uint64_t start, uint64_t end)
    {
        spans_.clear();
        // Each tree may use its share of what earlier trees left.
        uint32_t remaining = shape_.spansPerFrame;
        const uint32_t trees = shape_.topLevelSpansPerFrame;
        const uint64_t slot = (end - start) / trees;
        for (uint32_t t = 0; t < trees; ++t) {
            // The remaining budget divided by the trees still to come, rounded up. With 150 spans
            // and 12 trees the first may use 13; if it uses only 5, the next may use 14, since 145
            // are left for 11.
            const uint32_t share = (remaining + (trees - t) - 1) / (trees - t);
            uint32_t left = share;
            addTree(start + t * slot, start + (t + 1) * slot - 10, 1, left);
            remaining -= share - left;
        }
        // Spans are reported when they end, so they are sorted by end time. On a tie the deeper
        // one goes first, which puts a child ahead of its parent.
        std::sort(spans_.begin(), spans_.end(), [](const GeneratedSpan& a, const GeneratedSpan& b) {
            return a.end != b.end ? a.end < b.end : a.depth > b.depth;
        });
        for (const GeneratedSpan& span : spans_)
            builder_.addSpan(span.name, span.end - span.start, span.end - builder_.getStreamTime());
    }

    // One span over [start, end) and, while the budget lasts, its children in sub-slots of it.
    void addTree(uint64_t start, uint64_t end, uint32_t depth, uint32_t& budget)
    {
        // The budget is shared by reference through the whole tree and spent depth first, so an
        // early child can leave nothing for its later siblings.
        if (budget == 0 || end <= start + 2)
            return;
        --budget;
        spans_.push_back({spanNames_[draw(0, uint32_t(spanNames_.size()) - 1)], start, end, depth});
        if (depth >= shape_.deepestNesting)
            return;
        const uint32_t children = draw(1, 3);
        // Two units are held back so that children stay strictly inside the parent. A span from 20
        // to 1380 with three children gives slots of 452; the first child starts between 21 and
        // 134 and ends between 360 and 473, so siblings never overlap.
        const uint64_t slot = (end - start - 2) / children;
        for (uint32_t c = 0; c < children && slot > 4; ++c) {
            const uint64_t from = start + 1 + c * slot;
            addTree(from + draw(0, uint32_t(slot / 4)), from + slot - draw(0, uint32_t(slot / 4)), depth + 1, budget);
        }
    }

    void addSamples(uint64_t start, uint64_t end)
    {
        // Each sample falls at a random point of its own interval, which keeps the times
        // ascending. The sample count must be at least 1 and the spacing must not round down to 0.
        const uint64_t spacing = (end - start) / shape_.samplesPerFrame;
        for (uint32_t s = 0; s < shape_.samplesPerFrame; ++s) {
            stack_.resize(draw(shape_.shallowestStack, shape_.deepestStack));
            // Methods are numbered from 1 in registration order, so 0 is never drawn.
            for (uint32_t& method : stack_)
                method = draw(1, shape_.functions);
            SampleData sample;
            sample.time = start + s * spacing + draw(0, uint32_t(spacing - 1));
            sample.tickCount = 1;
            // Points into a buffer that the next sample overwrites.
            sample.callStack = stack_.data();
            sample.callStackLength = uint32_t(stack_.size());
            builder_.addSamplerSample(sample_, sample);
        }
    }

    TelemetryDataBase& db_;
    TelemetryDataBaseBuilder builder_;
    RunShape shape_;
    std::mt19937 random_;
    std::vector<uint32_t> spanNames_, memoryIds_, gpuIds_;
    uint32_t enter_, frame_, cpu_, drawCalls_, present_, sample_;
    std::vector<GeneratedSpan> spans_;
    std::vector<uint32_t> stack_;
};

}

const std::vector<const char*>& generatedSpanNames()
{
    static const std::vector<const char*> names = {
        ".rend.gl.swap", ".rend.gl.lock", ".player.message.send", ".player.condition.wait", ".qvx.parse",
        ".player.abcdecode", ".zq.doactions", ".zq.doframe", ".player.enterframe", ".player.exitframe",
        ".player.render", ".player.timer", ".zq.event.click", ".network.load", ".rend.bitmapdata.draw",
        ".player.bitmapdata.lock", ".rend.text.layout", ".rend.update.object.text", ".rend.buildbits", ".rend.update",
        ".rend.draw", ".optimize.rend.pass", ".gc.collect", ".gc.mark", ".player.key.down", ".player.mouse.move",
        ".player.touch.begin", ".trace.log", ".rend.screen", ".network.request.id", ".zq.mouse.click", ".zq.key.press",
        ".player.gesture.pan", ".rend.update.object", ".optimize.rend.bitmapdata", "game.update", "game.physics",
        "game.ai", "ui.layout", "net.sync"};
    return names;
}

void generateRun(TelemetryDataBase& database, const RunShape& shape)
{
    // The tables are filled before the generator interns its names or feeds any record.
    fillClassificationTables(database);
    RunGenerator(database, shape).run();
}

}
