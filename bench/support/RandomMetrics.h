// RandomMetrics.h: span, value and time metrics drawn at random in set proportions, for generated telemetry streams.
#pragma once

#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <cstdint>
#include <random>
#include <string>

namespace telemetry::bench {

// Cumulative percentages: a draw below `spans` is a span, below `values` a number value, below
// `times` a time under `timeName`; the rest are string values. Durations lie in [fewestMicros, mostMicros].
struct MetricMix {
    int spans;
    int values;
    int times;
    const char* timeName;
    int32_t fewestMicros;
    int32_t mostMicros;
};

// The same seed and mix give the same metrics.
class RandomMetrics {
public:
    RandomMetrics(uint32_t seed, const MetricMix& mix)
        : random_(seed), mix_(mix), micros_(mix.fewestMicros, mix.mostMicros)
    {
    }

    // Appends one metric; a string value is left to writeStringValue(enc).
    template <typename WriteStringValue>
    void append(testing::NoltStreamEncoder& enc, WriteStringValue&& writeStringValue)
    {
        const int kind = percent_(random_);
        if (kind < mix_.spans)
            appendSpan(enc);
        else if (kind < mix_.values)
            appendNumberValue(enc, kind % 2 == 0);
        else if (kind < mix_.times)
            enc.object(".time", {"name", "delta"}).string(mix_.timeName).integer(micros_(random_));
        else
            writeStringValue(enc);
    }

private:
    // A span no longer than its delta starts after the previous one ended, as the builder needs.
    void appendSpan(testing::NoltStreamEncoder& enc)
    {
        const int32_t delta = micros_(random_);
        enc.object(".span", {"name", "delta", "span"})
            .string(".rend.pass." + std::to_string(spanName_(random_)))
            .integer(delta)
            .integer(std::uniform_int_distribution<int32_t>(0, delta)(random_));
    }

    void appendNumberValue(testing::NoltStreamEncoder& enc, bool integer)
    {
        enc.object(".value", {"name", "value"}).string(".mem.used." + std::to_string(valueName_(random_)));
        if (integer)
            enc.integer(micros_(random_) * 1000);
        else
            enc.number(micros_(random_) / 7.0);
    }

    std::mt19937 random_;
    MetricMix mix_;
    std::uniform_int_distribution<int> percent_{0, 99};
    std::uniform_int_distribution<int> spanName_{0, 299};
    std::uniform_int_distribution<int> valueName_{0, 99};
    std::uniform_int_distribution<int32_t> micros_;
};

}
