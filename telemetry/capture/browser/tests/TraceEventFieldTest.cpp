// A trace event's key names its field by its exact bytes and length only.
#include "telemetry/capture/browser/TraceEventField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

// Checks the mapping from key to field against a plain table. The table supplies the keys and,
// through a linear search, the expected answer for any text near them. Each key is tried as it is
// and then with bytes added, removed or changed.
struct FieldCase {
    const char* text;
    TraceEventField field;
};

const FieldCase fields[] = {
    {"ph", TraceEventField::ph},     {"ts", TraceEventField::ts},     {"id", TraceEventField::id},
    {"pid", TraceEventField::pid},   {"tid", TraceEventField::tid},   {"cat", TraceEventField::cat},
    {"id2", TraceEventField::id2},   {"name", TraceEventField::name}, {"args", TraceEventField::args},
    {"class", TraceEventField::className},
};

// The field of a key of the table, `other` for any other text.
TraceEventField fieldNamedBy(const std::string& text)
{
    for (const FieldCase& field : fields)
        if (text == field.text)
            return field.field;
    return TraceEventField::other;
}

TEST(TraceEventField, EachKeyIsToldByItsExactBytesOnly)
{
    for (const FieldCase& c : fields) {
        const std::string key = c.text;
        EXPECT_EQ(traceEventFieldOf(key), c.field) << key;
        // A near text can be a key itself: "pid" without its first byte is "id", and so is "id2"
        // without its last. The expected field is therefore looked up and not assumed to be other.
        // The zero bytes count towards the length, so they make a different text.
        std::vector<std::string> near = {key + "s", key + std::string(1, '\0'), std::string(1, '\0') + key,
                                         key.substr(1), key.substr(0, key.size() - 1)};
        for (size_t at = 0; at < key.size(); ++at) {
            near.push_back(key);
            near.back()[at] ^= 0x20;
        }
        for (const std::string& text : near)
            EXPECT_EQ(traceEventFieldOf(text), fieldNamedBy(text)) << key << " near " << text;
    }
    for (const char* other : {"", "p", "tts", "dur", "tdur", "s", "data", "classes", "names"})
        EXPECT_EQ(traceEventFieldOf(other), TraceEventField::other) << other;
}

}
}
