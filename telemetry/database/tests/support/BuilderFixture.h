// A run database with its builder for tests, short feeding calls, and a one-line text of the forest.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/StoredStack.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry::testing {

// Tests feed a builder by name and then read back what it stored in the database, either as one
// line of text for the whole forest or as plain vectors of frame starts and stack entries. Names
// are interned in the database's own string table before they reach the builder, so feeding and
// reading use the same ids. The text is made by appendNode and appendChildren calling each other
// down the tree, with appendValue finishing a point that carries a value.
class BuilderFixture : public ::testing::Test {
public:
    uint32_t id(std::string_view text) { return internString(db.strings, text); }

    // Feeding by name.
    void time(std::string_view name, uint64_t delta) { builder->addTime(id(name), delta); }
    void enter(uint64_t delta = 0) { time(".enter", delta); }
    void span(std::string_view name, uint64_t length, uint64_t delta) { builder->addSpan(id(name), length, delta); }
    void value(std::string_view name, int32_t v) { builder->addIntValue(id(name), v); }
    void text(std::string_view name, std::string_view v) { builder->addStringValue(id(name), id(v)); }

    // Top-level nodes separated by blanks. A span is name[start,end], a span with a value name*[start,end],
    // followed by {children}; a point is name@time, with =I, =B, =D, =S, =R or =A and its value.
    std::string tree()
    {
        std::string out;
        for (const uint32_t index : db.forest.topLevel)
            appendNode(out, index);
        return out;
    }

    // Returned by value, so a list taken earlier does not change when more is fed.
    std::vector<uint64_t> frameStarts() { return *db.getFrameStartTimes(); }

    // Stored stack entries (outermost first) of a sample.
    std::vector<uint32_t> stackOf(uint32_t sample)
    {
        const StoredStack stack = storedStackAt(db.stacks, db.samples.at(sample).stackIndex);
        return std::vector<uint32_t>(stack.begin(), stack.end());
    }

    // The builder is constructed from this database, so the database has to be declared first; it
    // is then also destroyed last.
    TelemetryDataBase db{3};
    std::unique_ptr<TelemetryDataBaseBuilder> builder = std::make_unique<TelemetryDataBaseBuilder>(db, false);

private:
    void appendNode(std::string& out, uint32_t index)
    {
        MetricForest& forest = db.forest;
        Metric& node = forest.node(index);
        const MetricKind kind = kindOf(node);
        // No blank at the very start or right after an opening brace: a span p with points a and b
        // gives p[0,9]{a@1 b@2}.
        if (!out.empty() && out.back() != '{')
            out += ' ';
        const char* name = forest.getString(nameIdOf(node));
        out += name ? name : "?";
        const uint64_t start = forest.getNodeStartTime(index, node);
        if (isSpanKind(kind)) {
            // A span stores an encoded duration, not its end: start 100 with a decoded duration of
            // 20 prints as [100,120].
            const uint64_t end = start + decodeDuration(node.durationOrValue);
            out += (kind == MetricKind::SpanWithValue ? "*[" : "[") + std::to_string(start) + ","
                   + std::to_string(end) + "]";
            appendChildren(out, index, node);
            return;
        }
        out += "@" + std::to_string(start);
        // A marker has no value to print, so its text ends after the time.
        if (kind != MetricKind::Marker)
            appendValue(out, kind, forest.valueOf(node));
    }

    void appendChildren(std::string& out, uint32_t index, const Metric& node)
    {
        // A last child of 0 means there are no children, and a leaf gets no empty braces.
        if (db.forest.getLastChild(index, node) == 0)
            return;
        out += "{";
        forEachChild(db.forest, index, [&](uint32_t child) { appendNode(out, child); });
        out += "}";
    }

    void appendValue(std::string& out, MetricKind kind, const ValueCell& cell)
    {
        std::ostringstream text;
        switch (kind) {
        case MetricKind::Integer:
            text << "=I" << cell.read<int32_t>();
            break;
        case MetricKind::Boolean:
            // Without the cast the stream would print the byte as a character instead of as a
            // number.
            text << "=B" << int(cell.read<uint8_t>());
            break;
        case MetricKind::Double:
            text << "=D" << cell.read<double>();
            break;
        case MetricKind::String: {
            const char* s = db.strings.getString(cell.read<uint32_t>());
            text << "=S\"" << (s ? s : "?") << '"';
            break;
        }
        case MetricKind::Rectangle:
            text << "=R" << cell.read<uint32_t>();
            break;
        // A kind without a case above ends here and shows its cell as a plain 32-bit number.
        default:
            text << "=A" << cell.read<uint32_t>();
            break;
        }
        out += text.str();
    }
};

}
