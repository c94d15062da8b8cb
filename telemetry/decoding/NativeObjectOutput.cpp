// NativeObjectOutput.cpp: markers, U29s, references and the bodies of every value type.
#include "telemetry/decoding/NativeObjectOutput.h"

#include "telemetry/decoding/NativeClassInfo.h"
#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltDate.h"
#include "telemetry/decoding/NoltDictionary.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltXML.h"
#include "telemetry/decoding/ReferenceTable.h"

#include <cstring>
#include <stdexcept>

namespace NativeNolt {

using telemetry::NoltMarker;

namespace {

// Turns each value into a marker byte and a body, and hands the bytes to the subclass's
// writeBytes. Scalars go straight out, while a complex value opens a Bracket, writes its marker
// and lets writeReferenceOrRecord decide whether a back-reference replaces the body; a boxed array
// instead writes just the value it holds. Strings, traits and objects are numbered in the
// context's ReferenceTable in writing order, so changing the order of writes changes the encoding.
// In string and object headers an even U29 is a reference and an odd one announces inline content.
constexpr uint32_t kU29Limit = 0x1FFFFFFF;
// A signed integer has 29 bits in two's complement, so it runs from -268435456 to 268435455;
// writeInt64 sends values outside as doubles.
constexpr int64_t kIntegerMin = -(int64_t{1} << 28);
constexpr int64_t kIntegerMax = (int64_t{1} << 28) - 1;

constexpr uint8_t marker(NoltMarker value)
{
    return static_cast<uint8_t>(value);
}

}

// Brackets a complex value: beginMessage before a top-level one, endMessage after it, also on unwinding.
class NativeObjectOutput::Bracket {
public:
    Bracket(NativeObjectOutput& output, RCObj* value) : output_(output)
    {
        // Checked before anything changes: when the constructor throws, the destructor does not
        // run, so the depth stays balanced and no endMessage follows.
        if (output_.depth_ >= kMaxDepth)
            throw std::length_error("values nested too deeply to encode");
        if (output_.depth_ == 0)
            output_.beginMessage(value);
        ++output_.depth_;
    }
    ~Bracket()
    {
        // Destructors are noexcept by default, so an exception leaving an endMessage override here
        // would end the program.
        if (--output_.depth_ == 0)
            output_.endMessage();
    }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;

private:
    NativeObjectOutput& output_;
};

// Looked up through the context on each call, so a context set later by a subclass takes effect at
// once; the context must not be null by then.
ReferenceTable& NativeObjectOutput::references() const
{
    return *context_->referenceTable;
}

// Writes seven bits per byte, highest first, with the top bit set while more bytes follow: 300
// becomes 0x82 0x2C. A fourth byte carries eight full bits, giving 7+7+7+8 = 29. A value above the
// limit writes nothing, so callers check the range first.
void NativeObjectOutput::writeU29(uint32_t v)
{
    uint8_t bytes[4];
    uint32_t n = 0;
    if (v < 0x80) {
        bytes[n++] = static_cast<uint8_t>(v);
    } else if (v < 0x4000) {
        bytes[n++] = static_cast<uint8_t>((v >> 7) | 0x80);
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    } else if (v < 0x200000) {
        bytes[n++] = static_cast<uint8_t>((v >> 14) | 0x80);
        bytes[n++] = static_cast<uint8_t>(((v >> 7) & 0x7F) | 0x80);
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    } else if (v <= kU29Limit) {
        bytes[n++] = static_cast<uint8_t>((v >> 22) | 0x80);
        bytes[n++] = static_cast<uint8_t>(((v >> 15) & 0x7F) | 0x80);
        bytes[n++] = static_cast<uint8_t>(((v >> 8) & 0x7F) | 0x80);
        bytes[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    if (n > 0)
        writeBytes(bytes, n);
}

void NativeObjectOutput::writeRawByte(uint8_t value)
{
    writeBytes(&value, 1);
}

void NativeObjectOutput::writeRawShort(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    writeBytes(bytes, 2);
}

void NativeObjectOutput::writeRawInt(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    writeBytes(bytes, 4);
}

void NativeObjectOutput::writeRawFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern rather than converting the number, so 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    writeRawInt(bits);
}

void NativeObjectOutput::writeRawDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    writeBytes(bytes, 8);
}

// The low bit marks inline content, so length 5 is written as 11, while a reference to index 5
// would be 10. The length must have passed checkLength, as the cast would cut off higher bits.
void NativeObjectOutput::writeLengthHeader(uint64_t length)
{
    writeU29(static_cast<uint32_t>(length * 2 + 1));
}

namespace {

// The longest length accepted is 0x0FFFFFFF, whose header is exactly the 29-bit limit.
void checkLength(uint64_t length)
{
    if (length * 2 + 1 > kU29Limit)
        throw std::length_error("value too long to encode");
}

}

void NativeObjectOutput::writeStringBody(const char* value)
{
    // A string body has no form for null, so a null pointer becomes the empty string; writeString
    // handles null earlier with its own marker.
    writeStringBody(value ? std::string_view(value) : std::string_view());
}

void NativeObjectOutput::writeStringBody(std::string_view value)
{
    // The empty string is the single byte 1 and never enters the table. The same byte ends the
    // named parts of objects and arrays.
    if (value.empty()) {
        writeU29(1);
        return;
    }
    checkLength(value.size());
    ReferenceTable& table = references();
    const int32_t index = table.findString(value);
    if (index >= 0 && useReferences()) {
        writeU29(static_cast<uint32_t>(index) * 2);
        return;
    }
    // With references switched off, even a string already found comes here and is written in full.
    table.addString(value);
    writeLengthHeader(value.size());
    writeBytes(value.data(), static_cast<uint32_t>(value.size()));
}

void NativeObjectOutput::writeNull()
{
    writeRawByte(marker(NoltMarker::null));
}

void NativeObjectOutput::writeBoolean(bool value)
{
    writeRawByte(marker(value ? NoltMarker::trueValue : NoltMarker::falseValue));
}

void NativeObjectOutput::writeInt(int32_t value)
{
    writeInt64(value);
}

void NativeObjectOutput::writeInt64(int64_t value)
{
    if (value < kIntegerMin || value > kIntegerMax) {
        writeDouble(static_cast<double>(value));
        return;
    }
    writeRawByte(marker(NoltMarker::integer));
    // The mask keeps the low 29 bits, so -1 becomes 0x1FFFFFFF and is written as FF FF FF FF.
    writeU29(static_cast<uint32_t>(value) & kU29Limit);
}

void NativeObjectOutput::writeUInt(uint32_t value)
{
    writeUInt64(value);
}

void NativeObjectOutput::writeUInt64(uint64_t value)
{
    // Unsigned values may use all 29 bits, so the change to a double comes at 0x20000000. Doubles
    // hold integers exactly up to 2^53; larger ones may be rounded.
    if (value > kU29Limit) {
        writeDouble(static_cast<double>(value));
        return;
    }
    writeRawByte(marker(NoltMarker::integer));
    writeU29(static_cast<uint32_t>(value));
}

void NativeObjectOutput::writeDouble(double value)
{
    writeRawByte(marker(NoltMarker::doubleValue));
    writeRawDouble(value);
}

void NativeObjectOutput::writeString(const char* value)
{
    if (!value) {
        writeNull();
        return;
    }
    writeString(std::string_view(value));
}

void NativeObjectOutput::writeString(std::string_view value)
{
    // writeStringBody checks too, but only after the marker; checking here makes a string that is
    // too long throw with nothing written.
    checkLength(value.size());
    writeRawByte(marker(NoltMarker::string));
    writeStringBody(value);
}

bool NativeObjectOutput::writeReferenceOrRecord(RCObj* value, bool recordable)
{
    ReferenceTable& table = references();
    const int32_t index = table.findObject(value);
    if (index >= 0 && useReferences()) {
        writeU29(static_cast<uint32_t>(index) * 2);
        return true;
    }
    // Recording happens before the caller writes the body, so a value that contains itself finds
    // its own index and ends the cycle with a reference. A value that may not be recorded still
    // uses up a number, which keeps later indices in step with the reader's.
    if (recordable)
        table.addObject(value);
    else
        table.skipObject();
    return false;
}

void NativeObjectOutput::writeObject(NativeObject* object)
{
    if (!object) {
        writeNull();
        return;
    }
    Bracket bracket(*this, object);
    writeRawByte(marker(NoltMarker::object));
    if (!writeReferenceOrRecord(object, !object->isTransient()))
        writeObjectBody(*object);
}

// The U29 written here also serves as the header of the inline object, since
// writeReferenceOrRecord writes nothing when it returns false. A traits reference ends in binary
// 01, so index 2 gives 9.
void NativeObjectOutput::writeTraits(const NativeClassInfo& info)
{
    ReferenceTable& table = references();
    const int32_t index = info.canBeReferenced() ? table.findTraits(&info) : -1;
    if (index >= 0 && useReferences()) {
        writeU29(static_cast<uint32_t>(index) * 4 + 1);
        return;
    }
    if (info.canBeReferenced())
        table.addTraits(&info);
    else
        table.skipTraits();
    const int32_t members = info.memberCount();
    // The low bits 11 mean that both object and traits are inline, 8 marks a dynamic class, and
    // the member count starts at 16. Two members on a dynamic class give 2*16+3+8 = 43.
    writeU29(static_cast<uint32_t>(members) * 16 + 3 + (info.isDynamic() ? 8 : 0));
    writeStringBody(info.className());
    for (int32_t member = 0; member < members; ++member)
        writeStringBody(info.memberName(member));
}

void NativeObjectOutput::writeObjectBody(NativeObject& object)
{
    const NativeClassInfo& info = object.classInfo();
    writeTraits(info);
    // Values carry no names here, so writeMembers has to write one value per member, in the order
    // of the names in the traits.
    object.writeMembers(*this);
    if (!info.isDynamic())
        return;
    // writeDynamicValue takes no name and so must directly follow the nextDynamicName call it
    // belongs to. Names must not be empty, because an empty one reads as the terminator.
    while (const char* name = object.nextDynamicName()) {
        writeStringBody(name);
        object.writeDynamicValue(*this);
    }
    writeStringBody(std::string_view());
}

void NativeObjectOutput::writeArray(NoltArray* array)
{
    if (!array) {
        writeNull();
        return;
    }
    Bracket bracket(*this, array);
    // A boxed value goes out with its own marker and the box takes no object number, though it
    // counts towards the depth and can be the root given to beginMessage.
    if (array->isBoxedValue()) {
        array->rewind();
        if (!array->densePart().copyValue(*this))
            writeNull();
        return;
    }
    writeRawByte(marker(NoltMarker::array));
    if (!writeReferenceOrRecord(array, true))
        writeArrayBody(*array);
}

void NativeObjectOutput::writeArrayBody(NoltArray& array)
{
    checkLength(array.denseCount());
    writeLengthHeader(array.denseCount());
    array.rewind();
    NoltBuffer& associative = array.associativePart();
    std::string key;
    for (uint32_t pair = 0; pair < array.associativeCount(); ++pair) {
        // An unreadable or empty key ends the named part early; the terminator below still closes
        // it properly.
        if (!associative.readStringBody(key) || key.empty())
            break;
        writeStringBody(key);
        if (!associative.copyValue(*this))
            writeNull();
    }
    writeStringBody(std::string_view());
    const uint32_t copied = array.densePart().copyValues(*this, array.denseCount());
    // The header has already promised denseCount values, so nulls fill the gap: with a count of 5
    // and 3 copied, two are added.
    for (uint32_t missing = copied; missing < array.denseCount(); ++missing)
        writeNull();
}

void NativeObjectOutput::writeDate(NoltDate* date)
{
    if (!date) {
        writeNull();
        return;
    }
    Bracket bracket(*this, date);
    writeRawByte(marker(NoltMarker::date));
    if (writeReferenceOrRecord(date, true))
        return;
    // A date has no length, so its inline header is just the flag bit.
    writeU29(1);
    writeRawDouble(date->value());
}

void NativeObjectOutput::writeXML(NoltXML* xml)
{
    if (!xml) {
        writeNull();
        return;
    }
    checkLength(xml->text().size());
    Bracket bracket(*this, xml);
    writeRawByte(marker(xml->isLegacyDocument() ? NoltMarker::xmlDocument : NoltMarker::xml));
    if (writeReferenceOrRecord(xml, true))
        return;
    writeLengthHeader(xml->text().size());
    writeBytes(xml->text().data(), static_cast<uint32_t>(xml->text().size()));
}

void NativeObjectOutput::writeByteArray(NoltBuffer* bytes)
{
    if (!bytes) {
        writeNull();
        return;
    }
    checkLength(bytes->length());
    Bracket bracket(*this, bytes);
    writeRawByte(marker(NoltMarker::byteArray));
    // A buffer that does not own its bytes is numbered but not recorded.
    if (writeReferenceOrRecord(bytes, bytes->ownsBytes()))
        return;
    writeLengthHeader(bytes->length());
    writeBytes(bytes->bytes(), bytes->length());
}

void NativeObjectOutput::writeDictionary(NoltDictionary* dictionary)
{
    if (!dictionary) {
        writeNull();
        return;
    }
    checkLength(dictionary->entryCount());
    Bracket bracket(*this, dictionary);
    writeRawByte(marker(NoltMarker::dictionary));
    if (writeReferenceOrRecord(dictionary, true))
        return;
    writeLengthHeader(dictionary->entryCount());
    writeRawByte(dictionary->hasWeakKeys() ? 1 : 0);
    // The header has fixed the entry count, so writeEntries must write exactly that many.
    dictionary->writeEntries(*this);
}

template <typename T>
void NativeObjectOutput::writeNumericVector(NoltTypedArray<T>* vector, uint8_t vectorMarker)
{
    if (!vector) {
        writeNull();
        return;
    }
    checkLength(vector->length());
    Bracket bracket(*this, vector);
    writeRawByte(vectorMarker);
    if (writeReferenceOrRecord(vector, true))
        return;
    writeLengthHeader(vector->length());
    writeRawByte(vector->isFixed() ? 1 : 0);
    constexpr uint32_t size = sizeof(T) == 8 ? 8 : 4;
    // Elements are gathered for a single writeBytes call. The longest vector of 8-byte elements
    // takes 2147483640 bytes, which still fits the 32-bit length.
    std::vector<uint8_t> bytes(size_t{vector->length()} * size);
    uint8_t* out = bytes.data();
    for (T element : vector->elements()) {
        uint64_t bits = 0;
        // For 4-byte elements the shifts below expect the value in the low half of bits, which is
        // where this copy puts it on a little-endian host. The int 1 then goes out as 00 00 00 01.
        std::memcpy(&bits, &element, sizeof element);
        for (uint32_t i = 0; i < size; ++i)
            *out++ = static_cast<uint8_t>(bits >> (8 * (size - 1 - i)));
    }
    writeBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void NativeObjectOutput::writeIntVector(NoltTypedArray<int32_t>* vector)
{
    writeNumericVector(vector, marker(NoltMarker::intVector));
}

void NativeObjectOutput::writeUintVector(NoltTypedArray<uint32_t>* vector)
{
    writeNumericVector(vector, marker(NoltMarker::uintVector));
}

void NativeObjectOutput::writeDoubleVector(NoltTypedArray<double>* vector)
{
    writeNumericVector(vector, marker(NoltMarker::doubleVector));
}

void NativeObjectOutput::writeObjectVector(NoltTypedArray<NoltArray*>* vector)
{
    if (!vector) {
        writeNull();
        return;
    }
    checkLength(vector->length());
    Bracket bracket(*this, vector);
    writeRawByte(marker(NoltMarker::objectVector));
    if (writeReferenceOrRecord(vector, true))
        return;
    writeLengthHeader(vector->length());
    writeRawByte(vector->isFixed() ? 1 : 0);
    writeStringBody(vector->typeName() ? std::string_view(*vector->typeName()) : std::string_view("*"));
    for (NoltArray* element : vector->elements()) {
        element->rewind();
        // Each element must be a non-null box holding one encoded value. One that is not boxed or
        // cannot be copied becomes null, so that it still fills its place in the announced length.
        if (!element->isBoxedValue() || !element->densePart().copyValue(*this))
            writeNull();
    }
}

}
