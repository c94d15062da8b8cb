// NativeNoltTestKit.h: contexts, byte writers and readers, and small object classes for NativeNolt tests.
#pragma once

#include "telemetry/decoding/ClassListImpl.h"
#include "telemetry/decoding/NativeClassInfo.h"
#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/ReferenceTable.h"
#include "telemetry/decoding/SimpleClassInfo.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace telemetry::testing {

using Bytes = std::vector<uint8_t>;

// "0A 33 ..." to bytes; "'text'" adds the text's bytes.
inline Bytes hex(const std::string& text)
{
    // Expects two digits for each byte and a closing quote for each opening one. For example "06
    // 05 'hi'" gives 06 05 68 69.
    Bytes bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '\'') {
            const size_t end = text.find('\'', i + 1);
            bytes.insert(bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                text.begin() + static_cast<std::ptrdiff_t>(end));
            // Continues after the closing quote; otherwise that quote would be taken as the start
            // of another text.
            i = end + 1;
        } else {
            bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return bytes;
}

// The test name of a parameterised case: its `name`, with '_' for every character but letters and digits.
struct CaseName {
    // Googletest wants parameterised names made of letters, digits and underscores, and unique
    // within a suite. Names that differ only in punctuation collide: "a b" and "a-b" both become
    // "a_b".
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        std::string name = info.param.name;
        // std::isalnum is undefined for negative values other than EOF, hence the cast to unsigned
        // char for bytes above 0x7F.
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    }
};

// Gives the form that hex() reads back, without quoted texts: the bytes 0x0A and 0x33 become "0A
// 33", and no bytes give an empty string.
inline std::string toHex(const Bytes& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char cell[4];
    for (uint8_t byte : bytes) {
        std::snprintf(cell, sizeof cell, text.empty() ? "%02X" : " %02X", byte);
        text += cell;
    }
    return text;
}

// A context that owns its tables and class list.
struct TestContext {
    // The context points at members of this same object, so a TestContext must stay where it was
    // built and outlive the readers and writers made from its context.
    TestContext()
    {
        context.referenceTable = &references;
        context.objectStore = &store;
        context.classList = &classes;
    }

    // Declared before the context, so the tables are destroyed after the context that points at
    // them.
    NativeNolt::ReferenceTable references;
    NativeNolt::NoltObjectStore store;
    NativeNolt::ClassListImpl classes;
    NativeNolt::NativeNoltContext context;
};

// An output that gathers everything passed to writeBytes() in memory and counts the message calls,
// so that a test can check both. Whether references may be used is fixed at construction.
class ByteWriter : public NativeNolt::NativeObjectOutput {
public:
    explicit ByteWriter(NativeNolt::NativeNoltContext& context, bool references = true)
        : NativeObjectOutput(&context), references_(references)
    {
    }

    void writeBytes(const void* data, uint32_t length) override
    {
        const auto* begin = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + length);
    }
    bool useReferences() override { return references_; }
    void beginMessage(NativeNolt::RCObj*) override { ++messagesBegun; }
    void endMessage() override { ++messagesEnded; }

    // Leaves an empty buffer behind, ready for the next message. The context's tables and the
    // message counters are not reset.
    Bytes take() { return std::exchange(bytes, {}); }

    Bytes bytes;
    int messagesBegun = 0;
    int messagesEnded = 0;

private:
    bool references_;
};

class ByteReader : public NativeNolt::NativeObjectInput {
public:
    ByteReader(NativeNolt::NativeNoltContext& context, Bytes data) : NativeObjectInput(&context), bytes(std::move(data)) {}

    // All or nothing: with 3 bytes left, a request for 4 returns 0, copies nothing and leaves the
    // position alone. The same read can therefore succeed once a test has added more to `bytes`.
    uint32_t readBytes(void* destination, uint32_t n) override
    {
        if (available() < n)
            return 0;
        std::memcpy(destination, bytes.data() + position, n);
        position += n;
        return n;
    }
    uint32_t available() const override { return static_cast<uint32_t>(bytes.size() - position); }

    Bytes bytes;
    size_t position = 0;
};

// Class "R": three sealed integers.
class TestRecord : public NativeNolt::NativeObject {
public:
    TestRecord() = default;
    TestRecord(int32_t first, int32_t second, int32_t third) : values{first, second, third} {}

    static const NativeNolt::NativeClassInfo& info()
    {
        // The order of these names is the order in which writeMembers() must write the values.
        static const char* const members[] = {"a", "b", "c"};
        static const NativeNolt::SimpleClassInfo<TestRecord> classInfo("R", members);
        return classInfo;
    }
    const NativeNolt::NativeClassInfo& classInfo() const override { return info(); }
    void writeMembers(NativeNolt::NativeObjectOutput& output) override
    {
        for (int32_t value : values)
            output.writeInt(value);
    }
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override
    {
        // The letter gives the index: "b" is 'b' - 'a', so values[1]. The value of any other name
        // must still be skipped, or the next member would be read from the wrong place.
        if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'c')
            input.readInt(values[name[0] - 'a']);
        else
            input.skipValue();
    }

    int32_t values[3] = {};
};

// Class "P": two object members; destructions are counted.
class TestPair : public NativeNolt::NativeObject {
public:
    TestPair() { ++alive(); }
    // A virtual call inside a destructor reaches this class's own dropReferences(), not one in a
    // class derived from it.
    ~TestPair() override
    {
        --alive();
        dropReferences();
    }

    // One count for the whole program, so a pair that outlives its test is still counted in the
    // next.
    static int& alive()
    {
        static int count = 0;
        return count;
    }
    static const NativeNolt::NativeClassInfo& info()
    {
        static const char* const members[] = {"x", "y"};
        static const NativeNolt::SimpleClassInfo<TestPair> classInfo("P", members);
        return classInfo;
    }
    const NativeNolt::NativeClassInfo& classInfo() const override { return info(); }
    void writeMembers(NativeNolt::NativeObjectOutput& output) override
    {
        output.writeObject(x.get());
        output.writeObject(y.get());
    }
    // Reads into a local first, so a failed read leaves the member as it was. Every name other
    // than "x" lands in y.
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override
    {
        NativeNolt::RCRef<NativeNolt::NativeObject> value;
        if (!input.readObject(value))
            return;
        (name == "x" ? x : y) = std::move(value);
    }

    NativeNolt::RCRef<NativeNolt::NativeObject> x;
    NativeNolt::RCRef<NativeNolt::NativeObject> y;

protected:
    // The destructor calls this too, so it has to work on members that are already empty.
    void dropReferences() override
    {
        x.reset();
        y.reset();
    }
};

// A dynamic class "D" without sealed members; its dynamic members are name and integer pairs.
class TestDynamic : public NativeNolt::NativeObject {
public:
    class Info final : public NativeNolt::NativeClassInfo {
    public:
        // Creates nothing, so this class information serves objects that a test builds itself and
        // writes out.
        NativeNolt::NativeObject* newInstance(NativeNolt::NativeNoltContext&) const override { return nullptr; }
        const char* className() const override { return "D"; }
        int32_t memberCount() const override { return 0; }
        const char* memberName(int32_t) const override { return nullptr; }
        bool isDynamic() const override { return true; }
    };

    static const NativeNolt::NativeClassInfo& info()
    {
        static const Info classInfo;
        return classInfo;
    }
    const NativeNolt::NativeClassInfo& classInfo() const override { return info(); }
    void writeMembers(NativeNolt::NativeObjectOutput&) override {}
    void readMember(NativeNolt::NativeObjectInput&, std::string_view) override {}
    // Returns the current name without moving on; writeDynamicValue() is what advances. The two
    // must be called in turn until this returns null. The pointer refers into `members`, which
    // must not change meanwhile.
    const char* nextDynamicName() override
    {
        return next < members.size() ? members[next].first.c_str() : nullptr;
    }
    void writeDynamicValue(NativeNolt::NativeObjectOutput& output) override { output.writeInt(members[next++].second); }

    std::vector<std::pair<std::string, int32_t>> members;
    // Not reset after a write: writing the same object a second time gives no dynamic members
    // unless a test sets this back to 0.
    size_t next = 0;
};

}
