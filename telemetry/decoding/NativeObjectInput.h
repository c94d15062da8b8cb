// NativeObjectInput.h: the reader of the Nolt 3 encoding into the NativeNolt object model.
#pragma once

#include "telemetry/decoding/NoltTypedArray.h"
#include "telemetry/decoding/RCObj.h"
#include "telemetry/decoding/ValuesInProgress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NativeNolt {

class NativeClassInfo;
class NativeNoltContext;
class NativeObject;
class NativeObjectOutput;
class NoltArray;
class NoltBuffer;
class NoltDate;
class NoltDictionary;
class NoltObjectStore;
class NoltXML;

// Never blocks: running out of bytes sets status outOfData and the caller reads the value again
// later. Every read does nothing and fails while the status is not good. Complex values read are
// handed out through RCRef; the context's object store holds one reference on each of them.
class NativeObjectInput {
public:
    enum Status : int32_t { noError = 0, badData = 1, outOfData = 2, outOfMemory = 3 };
    static constexpr uint8_t kNoMarker = 255;
    static constexpr int32_t kMaxDepth = 64;

    explicit NativeObjectInput(NativeNoltContext* context) : context_(context) {}
    NativeObjectInput(const NativeObjectInput&) = delete;
    NativeObjectInput& operator=(const NativeObjectInput&) = delete;
    virtual ~NativeObjectInput() = default;

    // Reads exactly n bytes, or none when fewer are available; returns the count read.
    virtual uint32_t readBytes(void* destination, uint32_t n) = 0;
    virtual uint32_t available() const = 0;

    Status status() const { return status_; }
    void setStatus(Status status) { status_ = status; }
    bool good() const { return status_ == noError; }
    // Back to good, with no marker held.
    void resetStatus();

    uint8_t readRawByte();
    uint16_t readRawShort();
    uint32_t readRawInt();
    float readRawFloat();
    double readRawDouble();
    uint32_t readU29();
    uint8_t peekMarker();
    void dropMarker() { marker_ = kNoMarker; }

    bool readBoolean(bool& value);
    bool readInt(int32_t& value);
    bool readUInt(uint32_t& value);
    bool readInt64(int64_t& value);
    bool readUInt64(uint64_t& value);
    bool readDouble(double& value);
    // Null for markers 0 and 1.
    bool readString(std::optional<std::string>& value);
    bool readStringBody(std::string& value);

    bool readDate(RCRef<NoltDate>& value);
    bool readXML(RCRef<NoltXML>& value);
    bool readByteArray(RCRef<NoltBuffer>& value);
    bool readDictionary(RCRef<NoltDictionary>& value);
    bool readIntVector(RCRef<NoltTypedArray<int32_t>>& value);
    bool readUintVector(RCRef<NoltTypedArray<uint32_t>>& value);
    bool readDoubleVector(RCRef<NoltTypedArray<double>>& value);
    bool readObjectVector(RCRef<NoltTypedArray<NoltArray*>>& value);
    bool readObject(RCRef<NativeObject>& value);
    // An array from marker 9, or any other value boxed in a NoltArray; null for markers 0 and 1.
    bool readArray(RCRef<NoltArray>& value);

    bool skipValue();
    // Reads one value and writes it to output, dispatching on its marker.
    bool copyValue(NativeObjectOutput& output);
    // Copies up to count values; stops at a marker above 17 or a failure. Returns the count copied.
    uint32_t copyValues(NativeObjectOutput& output, uint32_t count);

    NativeNoltContext* context() const { return context_; }

protected:
    void setContext(NativeNoltContext* context) { context_ = context; }

private:
    class Nesting;

    bool fail(Status status);
    bool require(uint64_t bytes);
    uint8_t takeMarker();
    NoltObjectStore& store() const;
    // Reads the U29 after a complex marker. Returns false on failure; sets reference or length.
    bool readComplexHeader(RCObj*& reference, uint32_t& inlineLength);
    // The value a reference header refers to, marked as referenced; null, failing the read, when none.
    RCObj* referredTo(uint32_t header);
    // Takes the marker and header of a complex value: the length when an inline value follows;
    // otherwise value is null, or the value referred to, or the read failed.
    template <typename T, typename Accept>
    std::optional<uint32_t> startComplex(RCRef<T>& value, Accept accept, uint8_t& marker);
    template <typename T, typename FromU29, typename FromDouble>
    bool readNumber(T& value, FromU29 fromU29, FromDouble fromDouble);
    template <typename T>
    bool resolveReference(RCObj* reference, RCRef<T>& value);
    void appendToStore(RCObj* value);
    template <typename T>
    bool readNumericVector(RCRef<NoltTypedArray<T>>& value);
    const NativeClassInfo* readTraits(uint32_t flags);
    bool readObjectMembers(NativeObject& object, const NativeClassInfo& info);
    bool readArrayBody(NoltArray& array, uint32_t denseCount);
    bool readBoxedValue(RCRef<NoltArray>& value);

    NativeNoltContext* context_;
    Status status_ = noError;
    uint8_t marker_ = kNoMarker;
    int32_t depth_ = 0;
    ValuesInProgress inProgress_;
};

}
