// NativeObjectOutput.h: the writer of the Nolt 3 encoding for the NativeNolt object model.
#pragma once

#include "telemetry/decoding/NoltTypedArray.h"

#include <cstdint>
#include <string_view>

namespace NativeNolt {

class NativeClassInfo;
class NativeNoltContext;
class NativeObject;
class NoltArray;
class NoltBuffer;
class NoltDate;
class NoltDictionary;
class NoltXML;
class RCObj;
class ReferenceTable;

// The encoding is fixed here; a subclass decides where the bytes go and whether references are used.
// Values too long for a U29 length, and values nested deeper than kMaxDepth (as a cycle written
// without references would be), raise std::length_error before their marker is written.
class NativeObjectOutput {
public:
    static constexpr int32_t kMaxDepth = 256;

    explicit NativeObjectOutput(NativeNoltContext* context) : context_(context) {}
    NativeObjectOutput(const NativeObjectOutput&) = delete;
    NativeObjectOutput& operator=(const NativeObjectOutput&) = delete;
    virtual ~NativeObjectOutput() = default;

    virtual void writeBytes(const void* bytes, uint32_t length) = 0;
    virtual bool useReferences() { return true; }
    virtual void beginMessage(RCObj* root) {}
    virtual void endMessage() {}

    void writeU29(uint32_t value);
    void writeRawByte(uint8_t value);
    void writeRawShort(uint16_t value);
    void writeRawInt(uint32_t value);
    void writeRawFloat(float value);
    void writeRawDouble(double value);
    void writeStringBody(const char* value);
    void writeStringBody(std::string_view value);

    void writeNull();
    void writeBoolean(bool value);
    void writeInt(int32_t value);
    void writeUInt(uint32_t value);
    void writeInt64(int64_t value);
    void writeUInt64(uint64_t value);
    void writeDouble(double value);
    void writeString(const char* value);
    void writeString(std::string_view value);

    void writeObject(NativeObject* object);
    void writeArray(NoltArray* array);
    void writeDate(NoltDate* date);
    void writeXML(NoltXML* xml);
    void writeByteArray(NoltBuffer* bytes);
    void writeDictionary(NoltDictionary* dictionary);
    void writeIntVector(NoltTypedArray<int32_t>* vector);
    void writeUintVector(NoltTypedArray<uint32_t>* vector);
    void writeDoubleVector(NoltTypedArray<double>* vector);
    void writeObjectVector(NoltTypedArray<NoltArray*>* vector);

    NativeNoltContext* context() const { return context_; }
    int32_t depth() const { return depth_; }

protected:
    void setContext(NativeNoltContext* context) { context_ = context; }

private:
    class Bracket;

    ReferenceTable& references() const;
    // Writes a reference and returns true, or records the value (or only numbers it) and returns false.
    bool writeReferenceOrRecord(RCObj* value, bool recordable);
    void writeLengthHeader(uint64_t length);
    void writeObjectBody(NativeObject& object);
    void writeTraits(const NativeClassInfo& info);
    void writeArrayBody(NoltArray& array);
    template <typename T>
    void writeNumericVector(NoltTypedArray<T>* vector, uint8_t marker);

    NativeNoltContext* context_;
    int32_t depth_ = 0;
};

}
