// The builder's flush against a plain model of it on random streams of nesting, overlapping and zero-length spans.
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

// Records as the builder does (a span longer than the stream so far has no length) and flushes at
// every frame entry after the first, taking at each step the earliest of the next span end (once its
// span has started), the next span start and the next value; at equal times a span end goes first,
// then a zero-length span's start, a value, a span start.
class FlushModel {
public:
    // The id of .enter comes from the database's own string table, so value() can spot a frame
    // entry by comparing ids; names passed in must be interned in the same table.
    explicit FlushModel(TelemetryDataBase& database) : db_(database), enter_(internString(db_.strings, ".enter")) {}

    void span(uint32_t name, uint64_t length, uint64_t delta)
    {
        // The clock moves first, since the delta reaches to the span's end: from 10, length 5 and
        // delta 3 give [8,13]. The clock never goes back, so spans_ is sorted by end, which
        // startOrder() and flush() depend on.
        now_ += delta;
        spans_.push_back({name, length > now_ ? now_ : now_ - length, now_});
    }

    void value(uint32_t name, bool marker, int32_t number)
    {
        // Flushing happens before the entry is stored, so the entry itself goes into the next
        // batch, and metrics that precede the first entry wait for the second.
        if (name == enter_) {
            if (enterSeen_)
                flush();
            enterSeen_ = true;
        }
        values_.push_back({name, marker, number, now_});
    }

    void advance(uint64_t delta) { now_ += delta; }

private:
    struct Span {
        uint32_t name;
        uint64_t start, end;
    };
    struct Value {
        uint32_t name;
        bool marker;
        int32_t number;
        uint64_t time;
    };
    enum Step { spanEnd, spanStart, valueStep };

    // A span encloses the earlier-ended spans that end after it starts.
    std::vector<size_t> startOrder() const
    {
        std::vector<size_t> order, open;
        // Walks from the last span to end back to the first and builds the order in reverse. A
        // span leaves the stack once it starts at or after the end of the span at hand, as it
        // cannot enclose that one. For [30,50] then [10,60] nothing is popped, and the reversed
        // result puts [10,60] first. For overlapping [0,10] and [5,20] the later one also comes
        // first, so the result is not sorted by start time.
        for (size_t i = spans_.size(); i-- > 0;) {
            for (; !open.empty() && spans_[open.back()].start >= spans_[i].end; open.pop_back())
                order.push_back(open.back());
            open.push_back(i);
        }
        // Spans still on the stack go in innermost first, since the list is reversed next.
        order.insert(order.end(), open.rbegin(), open.rend());
        std::reverse(order.begin(), order.end());
        return order;
    }

    void flush()
    {
        const std::vector<size_t> byStart = startOrder();
        std::vector<bool> started(spans_.size());
        size_t ends = 0, starts = 0, values = 0;
        for (;;) {
            struct Key {
                uint64_t time;
                int rank;
                Step step;
            };
            std::vector<Key> heads;
            // Without the started check a zero-length span [10,10] would be closed before it was
            // opened, as an end outranks a start at the same time.
            if (ends < spans_.size() && started[ends])
                heads.push_back({spans_[ends].end, 0, spanEnd});
            if (starts < byStart.size()) {
                const Span& next = spans_[byStart[starts]];
                heads.push_back({next.start, next.start == next.end ? 1 : 3, spanStart});
            }
            if (values < values_.size())
                heads.push_back({values_[values].time, 2, valueStep});
            if (heads.empty())
                break;
            // No two heads share a rank, so a tie in time is always settled.
            const Key first = *std::min_element(heads.begin(), heads.end(), [](const Key& a, const Key& b) {
                return a.time < b.time || (a.time == b.time && a.rank < b.rank);
            });
            if (first.step == spanEnd) {
                // closeSpan() is given a time and no span, so ends have to be taken in the order
                // that matches the nesting.
                db_.forest.closeSpan(spans_[ends++].end);
            } else if (first.step == spanStart) {
                started[byStart[starts]] = true;
                const Span& opened = spans_[byStart[starts++]];
                db_.forest.openSpan(opened.start, opened.name, false);
            } else {
                const Value& taken = values_[values++];
                if (taken.marker)
                    db_.forest.addMarker(taken.name, taken.time);
                else
                    db_.forest.addIntValue(taken.name, taken.number, taken.time);
            }
        }
        spans_.clear();
        values_.clear();
    }

    TelemetryDataBase& db_;
    uint32_t enter_;
    uint64_t now_ = 0;
    bool enterSeen_ = false;
    std::vector<Span> spans_;
    std::vector<Value> values_;
};

// The forest's dump, or the error that ended the feed followed by the dump of what was kept.
template <typename Feed>
std::string fedForest(Feed feed)
{
    TelemetryDataBase db(3);
    std::string result;
    try {
        feed(db);
    } catch (const UnparsableTelemetryData& error) {
        // Putting the message first keeps a rejected stream from comparing equal to an accepted
        // one with the same forest.
        result = std::string(error.what()) + "\n";
    }
    std::ostringstream dump;
    db.forest.dumpMetricTree(dump, "\n", false, false);
    return result + dump.str();
}

// One random stream: mostly short spans, some long enough to enclose or overlap earlier ones, zero-length
// spans, markers and values at equal times, and frame entries.
struct Operation {
    int kind;
    uint32_t name;
    uint64_t length, delta;
    int32_t number;
};

std::vector<Operation> randomStream(uint32_t seed)
{
    std::mt19937 random(seed);
    // A plain remainder keeps the streams the same everywhere: the standard fixes the output of
    // mt19937 but not that of its distributions.
    const auto below = [&random](uint32_t bound) { return uint32_t(random() % bound); };
    std::vector<Operation> operations;
    for (int i = 0; i < 200; ++i) {
        const uint32_t kind = below(10);
        const uint64_t delta = below(3) == 0 ? 0 : below(6);
        // One length in eight, on average, may reach up to 11 beyond the delta and so over earlier
        // spans; the rest lie within 0..delta and start no earlier than the previous operation.
        const uint64_t length = below(8) == 0 ? delta + below(12) : below(uint32_t(delta) + 1);
        operations.push_back({int(kind), below(4), length, delta, int32_t(below(100))});
    }
    // A closing frame entry makes both sides flush what is still pending.
    operations.push_back({9, 0, 0, 1, 0});
    return operations;
}

std::vector<uint32_t> metricNames(TelemetryDataBase& db)
{
    return {internString(db.strings, "a"), internString(db.strings, "b"), internString(db.strings, "c"),
            internString(db.strings, "d")};
}

template <typename Span, typename Value, typename Advance>
void play(const std::vector<Operation>& operations, const std::vector<uint32_t>& names, uint32_t enter, Span span,
          Value value, Advance advance)
{
    for (const Operation& op : operations) {
        // Out of ten kinds, 0 to 5 are spans, 6 a marker, 7 an integer, and 8 and 9 frame entries,
        // whose clock move must come before the entry.
        if (op.kind < 6) {
            span(names[op.name], op.length, op.delta);
        } else if (op.kind < 8) {
            value(names[op.name], op.kind == 6, op.number);
        } else {
            advance(op.delta);
            value(enter, true, 0);
        }
    }
}

}

TEST(BuilderFlushOrder, RandomStreamsBuildTheForestOfThePlainMerge)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const std::vector<Operation> operations = randomStream(seed);
        const std::string built = fedForest([&](TelemetryDataBase& db) {
            TelemetryDataBaseBuilder builder(db, false);
            play(
                operations, metricNames(db), internString(db.strings, ".enter"),
                [&](uint32_t name, uint64_t length, uint64_t delta) { builder.addSpan(name, length, delta); },
                [&](uint32_t name, bool marker, int32_t number) {
                    if (marker)
                        builder.addTime(name, 0);
                    else
                        builder.addIntValue(name, number);
                },
                [&](uint64_t delta) {
                    // A tick marker carries the clock move into the builder; the model records the
                    // same marker, and a delta of 0 leaves none on either side.
                    if (delta)
                        builder.addTime(internString(db.strings, "tick"), delta);
                });
        });
        const std::string modelled = fedForest([&](TelemetryDataBase& db) {
            FlushModel model(db);
            const uint32_t tick = internString(db.strings, "tick");
            play(
                operations, metricNames(db), internString(db.strings, ".enter"),
                [&](uint32_t name, uint64_t length, uint64_t delta) { model.span(name, length, delta); },
                [&](uint32_t name, bool marker, int32_t number) { model.value(name, marker, number); },
                [&](uint64_t delta) {
                    if (delta) {
                        model.advance(delta);
                        model.value(tick, true, 0);
                    }
                });
        });
        // The seed alone is enough to rebuild a failing stream.
        ASSERT_EQ(built, modelled) << "seed " << seed;
    }
}
