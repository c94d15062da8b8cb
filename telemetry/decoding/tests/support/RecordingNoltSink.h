// RecordingNoltSink.h: a reader sink for tests that writes every event down as a line of text.
#pragma once

#include "telemetry/decoding/INOLTParserTarget.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {

// Turns the parser's callbacks into lines of text in events, one line per callback in the order of
// the calls, so that a test can compare a decoded stream with expected lines. Names go through
// nameToId, which hands out the ids that name turns back into text when a callback carries one.
// Repeated requests for a name return the same id and add no line; nameRequests counts them.
class RecordingNoltSink : public INOLTParserTarget {
public:
    std::vector<std::string> events;
    std::map<std::string, int> nameRequests;

    uint32_t nameToId(std::string_view name) override
    {
        ++nameRequests[std::string(name)];
        // Ids run from 1 in the order of first request: the first name gets 0 + 1 = 1, the next
        // new one 2. For a known name emplace changes nothing and yields the old id.
        const auto [it, added] = ids_.emplace(std::string(name), static_cast<uint32_t>(names_.size() + 1));
        // Growing names_ only with a new id keeps names_[id - 1] the name of id.
        if (added)
            names_.push_back(it->first);
        return it->second;
    }

    const std::string& name(uint32_t id) const
    {
        static const std::string empty;
        // An id that was never handed out throws from at().
        return id == 0 ? empty : names_.at(id - 1);
    }

    void onNull() override { events.push_back("null"); }
    void onBoolean(bool value) override { events.push_back(value ? "true" : "false"); }
    void onInteger(int32_t value) override { events.push_back("int " + std::to_string(value)); }
    void onDouble(double value) override { events.push_back("double " + format(value)); }
    void onString(uint32_t id) override { events.push_back("string '" + name(id) + "'"); }
    void onDate(double value) override { events.push_back("date " + format(value)); }
    void beginObject(uint32_t id) override { events.push_back("begin " + name(id)); }
    void setField(uint32_t id) override { events.push_back("field '" + name(id) + "'"); }
    void endObject() override { events.push_back("end"); }

    void onByteArray(const uint8_t* bytes, uint32_t length) override
    {
        std::ostringstream text;
        text << "bytes[" << length << "]";
        // 32 bytes are still listed one by one; from 33 on a hash of content and order keeps the
        // line short.
        if (length > 32) {
            uint64_t sum = 0;
            for (uint32_t i = 0; i < length; ++i)
                sum = sum * 31 + bytes[i];
            text << " hash " << sum;
        } else {
            // Without the cast to int a byte would be written as a character.
            for (uint32_t i = 0; i < length; ++i)
                text << ' ' << int(bytes[i]);
        }
        events.push_back(text.str());
    }

    void onUintVector(UintVectorRef vector) override
    {
        std::ostringstream text;
        text << "uints[" << vector->length() << (vector->isFixed() ? " fixed]" : "]");
        for (uint32_t v : vector->elements())
            text << ' ' << v;
        events.push_back(text.str());
    }

    void onDoubleVector(std::unique_ptr<double[]> values, uint32_t count) override
    {
        std::ostringstream text;
        text << "doubles[" << count << "]";
        for (uint32_t i = 0; i < count; ++i)
            text << ' ' << format(values[i]);
        events.push_back(text.str());
    }

private:
    static std::string format(double value)
    {
        std::ostringstream text;
        // 17 significant digits tell any two different doubles apart; 0.1 is written as
        // 0.10000000000000001.
        text.precision(17);
        text << value;
        return text.str();
    }

    std::map<std::string, uint32_t> ids_;
    std::vector<std::string> names_;
};

}
