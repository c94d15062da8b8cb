// NoltValueScan.h: a walk over one top-level value's bytes, resumed as they arrive, that finds where the value ends.
#pragma once

#include "telemetry/decoding/NoltReaderLimits.h"
#include "telemetry/decoding/NoltTrait.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

// The stream reader's grammar without its events: it reads each byte once, however the value is cut, and keeps only
// what later bytes depend on (the open objects and the member counts of the traits the value defines). It stops where
// the value ends, or where the reader rejects it, so that the reader reads the value again exactly then. A string
// reference is taken as the reader takes one that lies within its table.
class NoltValueScan {
public:
    explicit NoltValueScan(const NoltReaderLimits& limits) : limits_(limits) {}

    // A value begins with the bytes of the reader's first attempt at it, which ran short at their end: the traits it
    // defines among them are then the last ones of the reader's table.
    void begin(const uint8_t* bytes, size_t count, const std::vector<NoltTrait>& traits);
    // Walks on over the value's next bytes, given the reader's trait table; returns how many of them it took (all of
    // them unless the end was found).
    size_t advance(const uint8_t* bytes, size_t count, const std::vector<NoltTrait>& traits);
    void stop() { state_ = State::idle; }

    bool walking() const { return state_ == State::walking; }
    // The end is known: the bytes walked are the whole value, or run up to where the reader rejects it.
    bool found() const { return state_ == State::found; }
    uint64_t walked() const { return walked_; }

private:
    enum class State : uint8_t { idle, walking, found };
    // What the next bytes are: a marker, a U29 of some meaning, or bytes skipped whole.
    enum class Item : uint8_t { marker, integer, stringHeader, objectFlags, runHeader, skip };
    enum class StringRole : uint8_t { value, className, memberName, dynamicName };

    struct OpenObject {
        uint32_t namesLeft;     // member names of inline traits still to read
        uint32_t membersLeft;   // sealed member values still to read
        uint32_t dynamicPairs;  // dynamic name and value pairs read
        bool dynamic;
    };

    void onMarker(uint8_t marker);
    void onU29(int32_t value);
    void onStringHeader(int32_t header);
    void onObjectFlags(int32_t flags);
    void onRunHeader(int32_t header);
    void afterSkip();
    void expectString(StringRole role);
    void skip(uint64_t count, bool isString);
    void stringDone(bool named);
    void nextName();
    void nextMember();
    void valueDone();
    // The sealed member count of a trait reference; false for one the reader rejects.
    bool traitMembers(int32_t index, uint32_t& count) const;
    void endHere() { state_ = State::found; }

    NoltReaderLimits limits_;
    const std::vector<NoltTrait>* traits_ = nullptr;
    State state_ = State::idle;
    Item item_ = Item::marker;
    StringRole role_ = StringRole::value;
    uint8_t runMarker_ = 0;
    bool skippingString_ = false;
    uint32_t u29Bytes_ = 0;
    uint32_t u29_ = 0;
    uint64_t skipLeft_ = 0;
    uint64_t walked_ = 0;
    size_t traitsBefore_ = 0;  // the traits of the reader's table before the value
    std::vector<uint32_t> valueTraits_;  // the member counts of the traits the value defines, in order
    std::vector<OpenObject> objects_;
};

}
