// NoltStreamEncoder.h: a small writer of Nolt 3 streams for test fixtures.
#pragma once

#include "telemetry/decoding/NoltMarker.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telemetry::testing {

// The first 8 bytes of every telemetry stream: the start of its inline ".value" object.
inline const std::vector<uint8_t> kStreamSignature = {0x0a, 0x23, 0x0d, 0x2e, 0x76, 0x61, 0x6c, 0x75};

// Values are appended in stream order. object() writes an object's head; its sealed members' values
// follow, one call each, in the order of the names given. Strings and traits already written are
// sent as references unless references are turned off.
class NoltStreamEncoder {
public:
    explicit NoltStreamEncoder(bool useReferences = true) : useReferences_(useReferences) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Moves the bytes out but keeps the string and trait tables. Anything written afterwards may
    // refer to entries in the bytes already taken, and so decodes only after them.
    std::vector<uint8_t> take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }

    NoltStreamEncoder& raw(std::initializer_list<uint8_t> bytes)
    {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    NoltStreamEncoder& marker(NoltMarker marker) { return raw({static_cast<uint8_t>(marker)}); }

    // Writes 29 bits in one to four bytes, high bits first. The top bit of the first three bytes
    // says that another follows. For example 800 is written as 0x86 0x20: 800 >> 7 is 6, and the
    // remainder is 32.
    NoltStreamEncoder& u29(int32_t value)
    {
        // Keeps the low 29 bits, so negative numbers go out in two's complement: -1 becomes
        // 0x1fffffff and is written as four 0xFF bytes.
        const uint32_t v = static_cast<uint32_t>(value) & 0x1fffffffu;
        if (v < 0x80u) {
            put(v);
        } else if (v < 0x4000u) {
            put((v >> 7) | 0x80u);
            put(v & 0x7fu);
        } else if (v < 0x200000u) {
            put((v >> 14) | 0x80u);
            put(((v >> 7) & 0x7fu) | 0x80u);
            put(v & 0x7fu);
        } else {
            // A fourth byte has no continuation bit and carries 8 bits, 3 * 7 + 8 = 29, so the
            // shifts are 22, 15 and 8 instead of multiples of 7.
            put((v >> 22) | 0x80u);
            put(((v >> 15) & 0x7fu) | 0x80u);
            put(((v >> 8) & 0x7fu) | 0x80u);
            put(v & 0xffu);
        }
        return *this;
    }

    NoltStreamEncoder& bigEndianDouble(double value)
    {
        // Copies the bit pattern, since reading a double through an integer pointer would break
        // the aliasing rules. 1.0 goes out as 0x3F 0xF0 and six zero bytes.
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8)
            put(static_cast<uint32_t>(bits >> shift) & 0xffu);
        return *this;
    }

    NoltStreamEncoder& bigEndian32(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            put((value >> shift) & 0xffu);
        return *this;
    }

    // A string as the body of a string value, class name or member name.
    NoltStreamEncoder& stringBody(std::string_view text)
    {
        // An empty string is written as length 0 with the inline bit set. It returns before the
        // table is touched, so it takes no index and is not sent as a reference.
        if (text.empty())
            return u29(1);
        if (useReferences_) {
            const auto found = strings_.find(std::string(text));
            if (found != strings_.end())
                return u29(found->second << 1);
            // The index is the table's size before the insertion: 0 for the first new string, 1
            // for the second. A reader must number inline strings in the same order for the
            // references to match.
            strings_.emplace(std::string(text), static_cast<int32_t>(strings_.size()));
        }
        // The length counts bytes, and the set lowest bit tells inline text from a reference.
        // ".value" has 6 bytes, so 6 << 1 | 1 gives 0x0D, the third byte of the signature.
        u29(static_cast<int32_t>(text.size() << 1) | 1);
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    NoltStreamEncoder& undefined() { return marker(NoltMarker::undefined); }
    NoltStreamEncoder& null() { return marker(NoltMarker::null); }
    NoltStreamEncoder& boolean(bool value) { return marker(value ? NoltMarker::trueValue : NoltMarker::falseValue); }
    NoltStreamEncoder& integer(int32_t value) { return marker(NoltMarker::integer).u29(value); }
    NoltStreamEncoder& number(double value) { return marker(NoltMarker::doubleValue).bigEndianDouble(value); }
    NoltStreamEncoder& string(std::string_view text) { return marker(NoltMarker::string).stringBody(text); }

    NoltStreamEncoder& byteArray(const std::vector<uint8_t>& data)
    {
        // Byte arrays and vectors are written inline each time, whatever the reference setting.
        marker(NoltMarker::byteArray).u29(static_cast<int32_t>(data.size() << 1) | 1);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }

    NoltStreamEncoder& uintVector(const std::vector<uint32_t>& values, bool fixed = false)
    {
        return vectorHead(NoltMarker::uintVector, values.size(), fixed).bigEndian32All(values);
    }

    NoltStreamEncoder& intVector(const std::vector<int32_t>& values, bool fixed = false)
    {
        vectorHead(NoltMarker::intVector, values.size(), fixed);
        for (int32_t v : values)
            bigEndian32(static_cast<uint32_t>(v));
        return *this;
    }

    NoltStreamEncoder& doubleVector(const std::vector<double>& values, bool fixed = false)
    {
        vectorHead(NoltMarker::doubleVector, values.size(), fixed);
        for (double v : values)
            bigEndianDouble(v);
        return *this;
    }

    // The head of an object with these sealed members; a dynamic object's members follow the sealed
    // ones as member()/value pairs and end with endDynamic().
    NoltStreamEncoder& object(std::string_view className, const std::vector<std::string>& sealed = {},
        bool dynamic = false)
    {
        marker(NoltMarker::object);
        // The key covers the class name, the member names in order and the dynamic flag, so one
        // class name with different members gets separate traits. The zero separators keep {"ab",
        // "c"} apart from {"a", "bc"}.
        std::string key(className);
        for (const std::string& name : sealed)
            key.append(1, '\0').append(name);
        key.append(dynamic ? "\1d" : "\1s");
        if (useReferences_) {
            const auto found = traits_.find(key);
            // The low bits 01 mark a trait reference, and then neither the class name nor the
            // member names are repeated. Trait 2 is written as 2 << 2 | 1, which is 9.
            if (found != traits_.end())
                return u29((found->second << 2) | 1);
            traits_.emplace(key, static_cast<int32_t>(traits_.size()));
        }
        // The low bits 11 mark an inline object with inline traits, 8 marks a dynamic one, and the
        // member count sits above them. Two sealed members give 2 << 4 | 3 = 0x23, and 0x2B if
        // dynamic.
        u29(static_cast<int32_t>(sealed.size() << 4) | (dynamic ? 8 : 0) | 3);
        stringBody(className);
        // Member names share the string table with values, so a later string value "name" is sent
        // as a reference.
        for (const std::string& name : sealed)
            stringBody(name);
        return *this;
    }

    NoltStreamEncoder& member(std::string_view name) { return stringBody(name); }
    // The same byte as an empty string's body: an empty member name ends the list.
    NoltStreamEncoder& endDynamic() { return u29(1); }

    // The ".value" object with which every stream starts.
    NoltStreamEncoder& versionObject(int32_t version)
    {
        // Must come first on a new encoder to yield the signature; later on, the traits could
        // shrink to a reference.
        return object(".value", {"name", "value"}).string(".tlm.version").integer(version);
    }

    // The bytes bypass the tables. Inline strings or traits among them shift a reader's numbering
    // without shifting the one kept here.
    NoltStreamEncoder& append(const std::vector<uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }

private:
    void put(uint32_t byte) { bytes_.push_back(static_cast<uint8_t>(byte)); }

    NoltStreamEncoder& vectorHead(NoltMarker kind, size_t count, bool fixed)
    {
        // A count with the inline bit, then one byte for the fixed flag: three values that may
        // grow start with 0x07 0x00 after the marker.
        return marker(kind).u29(static_cast<int32_t>(count << 1) | 1).raw({static_cast<uint8_t>(fixed ? 1 : 0)});
    }

    NoltStreamEncoder& bigEndian32All(const std::vector<uint32_t>& values)
    {
        for (uint32_t v : values)
            bigEndian32(v);
        return *this;
    }

    bool useReferences_;
    std::vector<uint8_t> bytes_;
    // Maps each text to its index; traits_ does so for trait keys, with a numbering of its own.
    std::map<std::string, int32_t> strings_;
    std::map<std::string, int32_t> traits_;
};

}
