// The receiver of the events of an event-driven JSON parse; every operation does nothing by default.
#pragma once

#include <cstdint>
#include <string_view>

namespace telemetry {

class MyContext;

class IJsonParserTarget {
public:
    explicit IJsonParserTarget(MyContext& context) : context_(context) {}
    IJsonParserTarget(const IJsonParserTarget&) = delete;
    IJsonParserTarget& operator=(const IJsonParserTarget&) = delete;
    virtual ~IJsonParserTarget() = default;

    virtual void null() {}
    virtual void boolean(int value) {}
    virtual void integer(int64_t value) {}
    virtual void doubleValue(double value) {}
    // Every JSON number arrives here as its text.
    virtual void number(std::string_view text) {}
    virtual void string(std::string_view text) {}
    virtual void startMap() {}
    virtual void mapKey(std::string_view key) {}
    virtual void endMap() {}
    virtual void startArray() {}
    virtual void endArray() {}

protected:
    MyContext& context_;
    uint32_t lastKey_ = 0;  // interned id of the last map key seen
};

}
