// A double field whose text mostly repeats the one before, such as a trace event's pid and tid, read without converting a repeat.
#pragma once

#include "telemetry/capture/browser/JsonNumbers.h"
#include "telemetry/capture/browser/ShortTextHash.h"

#include <cstddef>
#include <string_view>

namespace telemetry {

class RecentDouble {
public:
    // jsonDouble(text); a text of up to 16 bytes equal to the last one takes its value again.
    double valueOf(std::string_view text)
    {
        const ShortTextWords words = shortTextWords(text);
        if (text.size() == length_ && words.head == words_.head && words.tail == words_.tail)
            return value_;
        value_ = jsonDouble(text);
        words_ = words;
        length_ = text.size() <= maxLength ? text.size() : none;
        return value_;
    }

private:
    // Together with the length, the words hold every byte of a text up to this long.
    static constexpr size_t maxLength = 16;
    static constexpr size_t none = ~size_t(0);

    ShortTextWords words_;
    size_t length_ = none;
    double value_ = 0;
};

}
