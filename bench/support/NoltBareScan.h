// NoltBareScan.h: a walk over Nolt 3 bytes that builds nothing, the speed limit of the format.
#pragma once

#include "telemetry/decoding/NoltMarker.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace telemetry::bench {

// Walks every marker, variable-length integer, string length and reference of whole values held in
// one buffer, as a reader must to find where each value ends. It keeps only what the walk needs
// (the number of strings read and each trait's member count) and counts objects.
class NoltBareScan {
public:
    NoltBareScan(const uint8_t* bytes, size_t count) : at_(bytes), end_(bytes + count) {}

    // The number of objects; malformed or cut bytes raise std::runtime_error.
    uint64_t run()
    {
        while (at_ != end_)
            value();
        return objects_;
    }

private:
    [[noreturn]] static void fail(const char* reason) { throw std::runtime_error(reason); }

    uint8_t byte()
    {
        if (at_ == end_)
            fail("the bytes end inside a value");
        return *at_++;
    }

    void skip(size_t count)
    {
        if (size_t(end_ - at_) < count)
            fail("the bytes end inside a value");
        at_ += count;
    }

    int32_t u29()
    {
        uint32_t result = 0;
        for (int i = 0; i < 3; ++i) {
            const uint8_t b = byte();
            result = (result << 7) | (b & 0x7fu);
            if ((b & 0x80u) == 0)
                return int32_t(result);
        }
        result = (result << 8) | byte();
        return int32_t(result & 0x10000000u ? result | 0xe0000000u : result);
    }

    // False for the empty string, which ends a dynamic member list.
    bool string()
    {
        const int32_t header = u29();
        if ((header & 1) == 0) {
            if (uint32_t(header >> 1) >= strings_)
                fail("a string reference beyond the strings read");
            return true;
        }
        const int32_t length = header >> 1;
        if (length <= 0)
            return false;
        skip(size_t(length));
        ++strings_;
        return true;
    }

    void value()
    {
        switch (NoltMarker(byte())) {
        case NoltMarker::integer:
            u29();
            break;
        case NoltMarker::doubleValue:
            skip(8);
            break;
        case NoltMarker::string:
            string();
            break;
        case NoltMarker::object:
            object();
            break;
        case NoltMarker::byteArray:
            run(1, false);
            break;
        case NoltMarker::intVector:
        case NoltMarker::uintVector:
            run(4, true);
            break;
        case NoltMarker::doubleVector:
            run(8, true);
            break;
        default:
            break;
        }
    }

    // A byte array or vector: its length, the fixed flag of a vector, and its elements.
    void run(size_t elementSize, bool vector)
    {
        const int32_t header = u29();
        if ((header & 1) == 0)
            return;
        if (header < 0)
            fail("a negative length");
        if (vector)
            byte();
        skip(size_t(header >> 1) * elementSize);
    }

    void object()
    {
        const int32_t flags = u29();
        if ((flags & 1) == 0)
            return;
        ++objects_;
        if ((flags & 2) == 0) {
            const uint32_t index = uint32_t(flags >> 2);
            if (index >= traitMembers_.size())
                fail("a trait reference beyond the traits read");
            members(traitMembers_[index]);
            return;
        }
        const bool externalizable = (flags & 4) != 0;
        const int32_t sealed = externalizable || flags < 0 ? 0 : flags >> 4;
        string();
        for (int32_t i = 0; i < sealed; ++i)
            string();
        traitMembers_.push_back(uint32_t(sealed));
        members(uint32_t(sealed));
        if ((flags & 8) != 0 && !externalizable)
            for (int i = 0; i < 512 && string(); ++i)
                value();
    }

    void members(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            value();
    }

    const uint8_t* at_;
    const uint8_t* end_;
    uint32_t strings_ = 0;
    std::vector<uint32_t> traitMembers_;
    uint64_t objects_ = 0;
};

}
