// A telemetry stream for the query captures: hidden-metric rules, a span with value, traces, events, memory, samples, allocations and a redrawn region.
#pragma once

#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry::testing {

// Metrics at absolute stream times: each moves the clock to its time (a span to its end).
class TimedStream {
public:
    TimedStream() { enc_.versionObject(3); }

    void mark(const std::string& name, uint64_t time)
    {
        timeMetric(enc_, name, delta(time));
    }
    void startFrame(uint64_t time)
    {
        mark(".enter", time);
        mark(".qvx.frame", time);
    }
    void span(const std::string& name, uint64_t start, uint64_t end)
    {
        enc_.object(".span", {"name", "delta", "span"}).string(name).integer(delta(end)).integer(int32_t(end - start));
    }
    NoltStreamEncoder& spanValue(const std::string& name, uint64_t start, uint64_t end)
    {
        const int32_t moved = delta(end);
        return spanValueHead(enc_, name, moved, int32_t(end - start));
    }
    NoltStreamEncoder& value(const std::string& name) { return valueHead(enc_, name); }
    void sample(uint64_t time, const std::vector<uint32_t>& innermostFirst)
    {
        value(".sampler.sample").object("Sampler_sample", {"time", "numticks", "callstack"})
            .integer(int32_t(time)).integer(1).uintVector(innermostFirst);
    }
    void allocate(uint64_t time, int32_t id, int32_t size, const std::string& type)
    {
        value(".memory.newObject").object(".memory.objectAllocation", {"time", "id", "size", "stackid", "type"})
            .integer(int32_t(time)).integer(id).integer(size).integer(0).string(type);
    }
    void free(uint64_t time, int32_t id)
    {
        value(".memory.deleteObject").object(".memory.deallocation", {"time", "id"}).integer(int32_t(time)).integer(id);
    }

    std::vector<uint8_t> take() { return enc_.take(); }

private:
    int32_t delta(uint64_t time)
    {
        const int32_t moved = int32_t(time - clock_);
        clock_ = time;
        return moved;
    }

    NoltStreamEncoder enc_;
    uint64_t clock_ = 0;
};

// Frames of 1000 us, three complete. Frame 0: a script span whose children meet every hide rule
// (a left-out ".rend.gl.swap", a ".tlm" span, a ".filtered" one, two calls of "same"), a span
// with value, a trace, mouse events and a redrawn region; frame 1 ends with a trace at frame 2's
// very start; samples and allocations in frames 0 and 1.
inline std::vector<uint8_t> queryFixtureStream()
{
    TimedStream s;
    s.value(".sampler.methodNameMap").byteArray({'g', ':', ':', 'u', 'p', 'd', 'a', 't', 'e', 0, 'g', ':', ':', 'd', 'r', 'a', 'w', 0});
    s.mark(".enter", 0);
    s.value(".sampler.medianInterval").integer(1000);
    s.value(".mem.used").integer(5000);
    s.span("inner.work", 210, 230);
    s.span(".rend.gl.swap", 200, 260);
    s.span("game.update", 150, 350);
    s.span("exit.child", 410, 420);
    s.span(".tlm.send", 400, 450);
    s.span("kept.child", 470, 500);
    s.span(".filtered", 460, 540);
    s.span("same", 550, 570);
    s.span("same", 575, 590);
    s.span(".zq.doframe", 100, 700);
    s.sample(300, {1});
    s.sample(600, {2, 1});
    s.allocate(620, 1, 64, "Sprite");
    s.spanValue("load", 720, 760).integer(7);
    s.mark(".player.mouse.down", 780);
    s.value(".trace").string("first");
    s.spanValue("dirty", 800, 850)
        .object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
        .integer(0).integer(64).integer(0).integer(32).string("stage").string("Main").boolean(true);
    s.span(".rend.screen", 790, 900);
    s.startFrame(1000);
    s.value(".mem.used").integer(6000);
    s.span("game.update", 1150, 1250);
    s.span(".zq.doframe", 1100, 1300);
    s.sample(1200, {1});
    s.allocate(1210, 2, 32, "Shape");
    s.free(1220, 1);
    s.mark(".player.mouse.down", 1500);
    s.span("tail", 1950, 2000);
    s.value(".trace").string("boundary");
    s.startFrame(2000);
    s.span("game.update", 2150, 2250);
    s.span(".zq.doframe", 2100, 2300);
    s.startFrame(3000);
    s.startFrame(4000);
    s.mark(".enter", 5000);
    return s.take();
}

}
