// NativeObjectInput.cpp: primitive and typed reads, references, cycles and value copies.
#include "telemetry/decoding/NativeObjectInput.h"

#include "telemetry/decoding/AnyClassInfo.h"
#include "telemetry/decoding/BigEndian.h"
#include "telemetry/decoding/ClassList.h"
#include "telemetry/decoding/DoubleConversion.h"
#include "telemetry/decoding/DummyDictionaryImpl.h"
#include "telemetry/decoding/NativeClassInfoWrapper.h"
#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltDate.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/NoltXML.h"

#include <cstring>
#include <utility>

namespace NativeNolt {

using telemetry::NoltMarker;

namespace {

constexpr bool is(uint8_t marker, NoltMarker expected)
{
    return marker == static_cast<uint8_t>(expected);
}

// Readers treat undefined and null alike, as the absence of a value.
constexpr bool isNullMarker(uint8_t marker)
{
    return is(marker, NoltMarker::undefined) || is(marker, NoltMarker::null);
}

// Complex values begun within the outermost read of this thread, across every input: an array
// re-encodes what it holds at each level that holds it, so nesting multiplies the work.
thread_local uint32_t valuesBegun = 0;
// Number of Nesting objects alive on this thread; the budget starts afresh when it rises from 0.
thread_local int32_t readsActive = 0;
// 131072 complex values for one outermost read.
constexpr uint32_t kWorkBudget = 1u << 17;

}

// One level of nesting of complex values; fails the read beyond kMaxDepth or the work budget. Once
// the budget is spent, every read still open on the thread fails as it ends, so the failure of a
// copy inside an array reaches the input the value came from.
class NativeObjectInput::Nesting {
public:
    // A constructor cannot return a failure, so it only sets the status; the reader notices at its
    // next good() test, before it takes anything from the input.
    explicit Nesting(NativeObjectInput& input) : input_(input)
    {
        // The old count is 0 only for the outermost read. Inner reads, including those of other
        // inputs on this thread, add to the same total.
        if (readsActive++ == 0)
            valuesBegun = 0;
        ++input_.depth_;
        // A value beyond the depth limit is refused before it is counted against the budget.
        if (input_.depth_ > kMaxDepth || ++valuesBegun > kWorkBudget)
            input_.fail(badData);
    }
    ~Nesting()
    {
        --input_.depth_;
        --readsActive;
        // valuesBegun is not lowered when a value ends, so once over the limit it stays there
        // until a new outermost read resets it.
        if (valuesBegun > kWorkBudget)
            input_.fail(badData);
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    NativeObjectInput& input_;
};

// Keeps a value on the in-progress list while its contents are read.
class InProgressScope {
public:
    // Tying begin and end to a scope makes sure the value leaves the list on the early returns for
    // failed contents too.
    InProgressScope(ValuesInProgress& list, RCObj* value) : list_(list), value_(value) { list_.begin(value_); }
    ~InProgressScope() { list_.end(value_); }
    InProgressScope(const InProgressScope&) = delete;
    InProgressScope& operator=(const InProgressScope&) = delete;

private:
    ValuesInProgress& list_;
    RCObj* value_;
};

// Also forgets a marker that was peeked but not taken; the next read then fetches a new byte. The
// read position is not moved back.
void NativeObjectInput::resetStatus()
{
    status_ = noError;
    marker_ = kNoMarker;
}

// Keeps the first failure, so later ones that merely follow from it do not hide the cause. The
// result is false so that callers can fail and return in one statement.
bool NativeObjectInput::fail(Status status)
{
    if (status_ == noError)
        status_ = status;
    return false;
}

// Called before bytes are read and before memory is sized from a length in the input. It also
// refuses once an earlier read has failed. The count has 64 bits so that products of length and
// element size do not wrap.
bool NativeObjectInput::require(uint64_t bytes)
{
    if (!good())
        return false;
    if (available() < bytes)
        return fail(outOfData);
    return true;
}

NoltObjectStore& NativeObjectInput::store() const
{
    return *context_->objectStore;
}

// The 255 returned on failure is also a possible byte, so callers must ask good() to tell the two
// apart.
uint8_t NativeObjectInput::readRawByte()
{
    uint8_t value = 255;
    if (require(1))
        readBytes(&value, 1);
    return value;
}

uint16_t NativeObjectInput::readRawShort()
{
    uint8_t bytes[2] = {};
    if (!require(2))
        return 0;
    readBytes(bytes, 2);
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Returns 0 on failure, which is also a valid number; only good() tells them apart.
uint32_t NativeObjectInput::readRawInt()
{
    uint8_t bytes[4] = {};
    if (!require(4))
        return 0;
    readBytes(bytes, 4);
    return telemetry::loadBigEndian32(bytes);
}

float NativeObjectInput::readRawFloat()
{
    // Tested here although readRawInt tests again, so that a failure gives -1 and not the float
    // made from its 0 bits.
    if (!require(4))
        return -1.0f;
    const uint32_t bits = readRawInt();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double NativeObjectInput::readRawDouble()
{
    uint8_t bytes[8] = {};
    if (!require(8))
        return -1.0;
    readBytes(bytes, 8);
    return telemetry::loadBigEndianDouble(bytes);
}

// Reads an integer of one to four bytes, highest bits first. The top bit of each of the first
// three bytes says that another follows. The bytes 0x81 0x00 give (1 << 7) | 0 = 128.
uint32_t NativeObjectInput::readU29()
{
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t byte = readRawByte();
        if (!good())
            return 0;
        if (!(byte & 0x80))
            return (value << 7) | byte;
        value = (value << 7) | (byte & 0x7F);
    }
    // A fourth byte has no continuation bit and gives all 8 bits: 3 * 7 + 8 = 29. Four bytes of
    // 0xFF therefore give 0x1FFFFFFF.
    const uint8_t last = readRawByte();
    return good() ? (value << 8) | last : 0;
}

// Keeps the byte in marker_, so peeking again or taking it afterwards yields the same marker
// without reading on. This lets readArray and copyValue choose a path before the typed read takes
// the marker.
uint8_t NativeObjectInput::peekMarker()
{
    if (marker_ == kNoMarker && good())
        marker_ = readRawByte();
    return good() ? marker_ : kNoMarker;
}

// Empties marker_ so the next peek reads a new byte. After a failure it returns kNoMarker.
uint8_t NativeObjectInput::takeMarker()
{
    const uint8_t marker = peekMarker();
    marker_ = kNoMarker;
    return marker;
}

// The value is carried by the marker itself, with no bytes after it. On failure the caller's
// variable is left as it was.
bool NativeObjectInput::readBoolean(bool& value)
{
    const uint8_t marker = takeMarker();
    if (!good())
        return false;
    if (!is(marker, NoltMarker::falseValue) && !is(marker, NoltMarker::trueValue))
        return fail(badData);
    value = is(marker, NoltMarker::trueValue);
    return true;
}

namespace {

// Bit 28 is the sign of a 29-bit integer, and setting the three bits above it extends that sign:
// 0x1FFFFFFF becomes 0xFFFFFFFF, which is -1, while 0x0FFFFFFF stays 268435455.
int32_t signExtend29(uint32_t value)
{
    return static_cast<int32_t>(value & 0x10000000 ? value | 0xE0000000 : value);
}

}

// Common part of the integer reads, which accept both the integer and the double marker. The
// caller supplies one conversion for each form, and value is assigned only after its bytes were
// read.
template <typename T, typename FromU29, typename FromDouble>
bool NativeObjectInput::readNumber(T& value, FromU29 fromU29, FromDouble fromDouble)
{
    const uint8_t marker = takeMarker();
    if (!good())
        return false;
    if (is(marker, NoltMarker::integer)) {
        const uint32_t u29 = readU29();
        if (good())
            value = fromU29(u29);
        return good();
    }
    if (!is(marker, NoltMarker::doubleValue))
        return fail(badData);
    const double number = readRawDouble();
    if (good())
        value = fromDouble(number);
    return good();
}

bool NativeObjectInput::readInt(int32_t& value)
{
    // A double passes through its unsigned 32-bit form and is then taken as signed, so both signed
    // and unsigned reads use the same conversion.
    return readNumber(value, signExtend29, [](double number) { return static_cast<int32_t>(doubleToUInt32Bits(number)); });
}

bool NativeObjectInput::readUInt(uint32_t& value)
{
    // Takes the 29 bits as they are: 0x1FFFFFFF is 536870911 here but -1 in readInt.
    return readNumber(value, [](uint32_t u29) { return u29; }, doubleToUInt32Bits);
}

bool NativeObjectInput::readInt64(int64_t& value)
{
    return readNumber(value, [](uint32_t u29) { return int64_t{signExtend29(u29)}; }, doubleToInt64);
}

bool NativeObjectInput::readUInt64(uint64_t& value)
{
    return readNumber(value, [](uint32_t u29) { return uint64_t{u29}; }, doubleToUInt64);
}

bool NativeObjectInput::readDouble(double& value)
{
    const uint8_t marker = takeMarker();
    if (!good())
        return false;
    // Stricter than the integer reads: a number stored with the integer marker is badData here.
    if (!is(marker, NoltMarker::doubleValue))
        return fail(badData);
    const double number = readRawDouble();
    if (!good())
        return false;
    value = number;
    return true;
}

// Reads a string without its marker, as used for member names, array keys and type names. The low
// bit of the header decides: 7 is an inline string of 3 bytes, 4 refers to stored string 2.
bool NativeObjectInput::readStringBody(std::string& value)
{
    const uint32_t header = readU29();
    if (!good())
        return false;
    if (!(header & 1)) {
        const std::string* stored = store().string(header >> 1);
        if (!stored)
            return fail(badData);
        value = *stored;
        return true;
    }
    const uint32_t length = header >> 1;
    // Checked before the resize, so a false length cannot make the string larger than the data
    // that is left.
    if (!require(length))
        return false;
    value.resize(length);
    readBytes(value.data(), length);
    // The empty string takes no place in the table. Storing it would shift the index of each
    // string after it and make later references name the wrong text.
    if (length > 0)
        store().appendString(value);
    return true;
}

bool NativeObjectInput::readString(std::optional<std::string>& value)
{
    const uint8_t marker = takeMarker();
    if (!good())
        return false;
    // An empty optional means null, which callers can tell from a string of length 0.
    if (isNullMarker(marker)) {
        value.reset();
        return true;
    }
    if (!is(marker, NoltMarker::string))
        return fail(badData);
    // Read into a local first, so a failed read leaves the caller's value alone.
    std::string body;
    if (!readStringBody(body))
        return false;
    value = std::move(body);
    return true;
}

// On success, a null reference means that the contents follow inline and that inlineLength is
// valid; otherwise reference is an object read earlier.
bool NativeObjectInput::readComplexHeader(RCObj*& reference, uint32_t& inlineLength)
{
    const uint32_t header = readU29();
    if (!good())
        return false;
    reference = nullptr;
    inlineLength = header >> 1;
    if (header & 1)
        return true;
    reference = referredTo(header);
    return reference != nullptr;
}

// Looks up a stored object by the header without its low bit. The in-progress list is told of each
// reference found, which includes one from inside a value to that value itself.
RCObj* NativeObjectInput::referredTo(uint32_t header)
{
    RCObj* reference = store().object(header >> 1);
    if (!reference) {
        fail(badData);
        return nullptr;
    }
    inProgress_.referenced(reference);
    return reference;
}

template <typename T>
bool NativeObjectInput::resolveReference(RCObj* reference, RCRef<T>& value)
{
    // The index comes from the input and may name an object of another type, so the cast is
    // checked and a mismatch becomes badData.
    T* typed = dynamic_cast<T*>(reference);
    if (!typed)
        return fail(badData);
    value = RCRef<T>(typed);
    return true;
}

void NativeObjectInput::appendToStore(RCObj* value)
{
    store().appendObject(value);
}

// Takes the marker and header shared by the complex types except object. It returns a length only
// when contents follow. Nothing is returned for null, for a resolved reference and for a failure;
// callers tell failure from the other two with good().
template <typename T, typename Accept>
std::optional<uint32_t> NativeObjectInput::startComplex(RCRef<T>& value, Accept accept, uint8_t& marker)
{
    value.reset();
    marker = takeMarker();
    if (!good() || isNullMarker(marker))
        return std::nullopt;
    // The marker is handed back as well, since readXML accepts two kinds and must know which one
    // came.
    if (!accept(marker)) {
        fail(badData);
        return std::nullopt;
    }
    RCObj* reference = nullptr;
    uint32_t length = 0;
    if (!readComplexHeader(reference, length))
        return std::nullopt;
    if (reference) {
        resolveReference(reference, value);
        return std::nullopt;
    }
    return length;
}

bool NativeObjectInput::readDate(RCRef<NoltDate>& value)
{
    Nesting nesting(*this);
    uint8_t marker = 0;
    // A date has no use for the length; only its presence matters, as a sign that eight bytes
    // follow.
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::date); }, marker);
    if (!inlineLength)
        return good();
    const double date = readRawDouble();
    if (!good())
        return false;
    auto* made = new NoltDate(date);
    // Each inline complex value enters the store once, in reading order, because later references
    // count on its position.
    appendToStore(made);
    value = RCRef<NoltDate>(made);
    return true;
}

bool NativeObjectInput::readXML(RCRef<NoltXML>& value)
{
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::xml) || is(candidate, NoltMarker::xmlDocument); }, marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    // Guards the allocation below against a length greater than the remaining data.
    if (!require(length))
        return false;
    std::string text(length, '\0');
    readBytes(text.data(), length);
    auto* made = new NoltXML(std::move(text), is(marker, NoltMarker::xmlDocument));
    appendToStore(made);
    value = RCRef<NoltXML>(made);
    return true;
}

bool NativeObjectInput::readByteArray(RCRef<NoltBuffer>& value)
{
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::byteArray); }, marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    if (!require(length))
        return false;
    std::vector<uint8_t> bytes(length);
    readBytes(bytes.data(), length);
    auto* made = new NoltBuffer(context_, std::move(bytes));
    appendToStore(made);
    value = RCRef<NoltBuffer>(made);
    return true;
}

bool NativeObjectInput::readDictionary(RCRef<NoltDictionary>& value)
{
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::dictionary); }, marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    // Each entry needs at least one byte for its key and one for its value, and one byte holds the
    // weak-keys flag. A length of 3 thus needs at least 7 bytes.
    if (!require(uint64_t{length} * 2 + 1))
        return false;
    const bool weakKeys = readRawByte() != 0;
    // Without a factory in the context, a stand-alone dictionary is used so that the entries can
    // still be read.
    NoltDictionary* made = context_->dictionaryFactory
        ? context_->dictionaryFactory->newDictionary(length, weakKeys, *context_)
        : new DummyDictionaryImpl(length, weakKeys);
    if (!made)
        return fail(outOfMemory);
    // Stored before its entries are read: they may refer back to the dictionary, and objects
    // inside it must get later positions.
    appendToStore(made);
    {
        // The inner block takes the dictionary off the in-progress list before the result is
        // assigned.
        InProgressScope scope(inProgress_, made);
        if (!made->readEntries(*this))
            return false;
    }
    value = RCRef<NoltDictionary>(made);
    return true;
}

// Reads the flag and elements of the three numeric vector types; the element type picks the
// markers and the byte swap.
template <typename T>
bool NativeObjectInput::readNumericVector(RCRef<NoltTypedArray<T>>& value)
{
    constexpr bool isDouble = std::is_same_v<T, double>;
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value,
        [](uint8_t candidate) {
            // Signed and unsigned vectors accept each other's marker. The 32 bits of each element
            // are kept, so 0xFFFFFFFF is -1 in one and 4294967295 in the other.
            return isDouble ? is(candidate, NoltMarker::doubleVector)
                            : is(candidate, NoltMarker::intVector) || is(candidate, NoltMarker::uintVector);
        },
        marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    // One byte for the fixed flag plus the elements, computed in 64 bits so that a large length
    // does not wrap.
    if (!require(1 + uint64_t{length} * sizeof(T)))
        return false;
    const bool fixed = readRawByte() != 0;
    auto* made = new NoltTypedArray<T>(length, fixed);
    appendToStore(made);
    // The elements are read in one block in big-endian order and then swapped in place, which
    // presumes a little-endian machine.
    readBytes(made->data(), static_cast<uint32_t>(length * sizeof(T)));
    for (T* element = made->data(); element != made->data() + length; ++element) {
        if constexpr (isDouble) {
            uint64_t bits;
            // The bits are swapped as an integer, because an unswapped pattern should not pass
            // through a floating-point variable.
            std::memcpy(&bits, element, sizeof bits);
            bits = __builtin_bswap64(bits);
            std::memcpy(element, &bits, sizeof bits);
        } else {
            *element = static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(*element)));
        }
    }
    value = RCRef<NoltTypedArray<T>>(made);
    return true;
}

bool NativeObjectInput::readIntVector(RCRef<NoltTypedArray<int32_t>>& value)
{
    return readNumericVector(value);
}

bool NativeObjectInput::readUintVector(RCRef<NoltTypedArray<uint32_t>>& value)
{
    return readNumericVector(value);
}

bool NativeObjectInput::readDoubleVector(RCRef<NoltTypedArray<double>>& value)
{
    return readNumericVector(value);
}

bool NativeObjectInput::readObjectVector(RCRef<NoltTypedArray<NoltArray*>>& value)
{
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::objectVector); }, marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    // The least possible size: the flag, one byte of type name header and one byte per element. It
    // is checked before the vector is built with that many elements.
    if (!require(2 + uint64_t{length}))
        return false;
    const bool fixed = readRawByte() != 0;
    std::string typeName;
    if (!readStringBody(typeName))
        return false;
    auto* made = new NoltTypedArray<NoltArray*>(*context_, length, fixed, std::move(typeName));
    appendToStore(made);
    {
        InProgressScope scope(inProgress_, made);
        // The vector already holds one NoltArray per element, and each takes a single value from
        // the input.
        for (NoltArray* element : made->elements()) {
            if (!element->addFrom(*this))
                return false;
        }
    }
    value = RCRef<NoltTypedArray<NoltArray*>>(made);
    return true;
}

// Decodes the class part of an object header whose bit 0 is set. If bit 1 is clear, the rest is
// the index of a known class: 9 gives index 2. Otherwise bit 2 is refused, bit 3 means dynamic and
// the rest counts the members: 0x2B is a dynamic class with two members.
const NativeClassInfo* NativeObjectInput::readTraits(uint32_t flags)
{
    if ((flags & 3) == 1) {
        const NativeClassInfo* info = store().classInfo(flags >> 2);
        if (!info)
            fail(badData);
        return info;
    }
    if (flags & 4) {
        fail(badData);
        return nullptr;
    }
    std::string name;
    if (!readStringBody(name))
        return nullptr;
    const uint32_t members = flags >> 4;
    // Each member name takes at least one byte, so a count above the remaining data is refused
    // before the class is added.
    if (!require(members))
        return nullptr;
    // findClass takes a C string, so a name with a zero byte would be cut short and could find a
    // different class. Such names are treated as unregistered.
    const NativeClassInfo* registered = context_->classList && name.find('\0') == std::string::npos
        ? context_->classList->findClass(name.c_str())
        : &AnyClassInfo::instance();
    auto wrapper = std::make_unique<NativeClassInfoWrapper>(*registered, name, (flags & 8) != 0);
    // Kept because the store takes over the wrapper on the next line, while its member names are
    // still to be added.
    NativeClassInfoWrapper* info = wrapper.get();
    store().appendClassInfo(std::move(wrapper));
    std::string member;
    for (uint32_t index = 0; index < members; ++index) {
        if (!readStringBody(member))
            return nullptr;
        info->addMemberName(member);
    }
    return info;
}

// Reads the sealed members in the order given by the traits, then the dynamic ones if the class
// allows them. The object is given each name and reads the value itself, so it must consume
// exactly one value or the rest is read out of step.
bool NativeObjectInput::readObjectMembers(NativeObject& object, const NativeClassInfo& info)
{
    const int32_t members = info.memberCount();
    for (int32_t index = 0; index < members && good(); ++index) {
        const char* name = info.memberName(index);
        if (!name)
            return fail(badData);
        object.readMember(*this, name);
    }
    if (!good() || !info.isDynamic())
        return good();
    std::string name;
    // An empty name closes the list. A failed member also ends the loop, since readStringBody
    // returns false once the status is set.
    while (readStringBody(name) && !name.empty())
        object.readDynamicMember(*this, name);
    return good();
}

bool NativeObjectInput::readObject(RCRef<NativeObject>& value)
{
    value.reset();
    const uint8_t marker = takeMarker();
    if (!good())
        return false;
    // Null returns before Nesting is made, so it costs neither depth nor budget.
    if (isNullMarker(marker))
        return true;
    if (!is(marker, NoltMarker::object))
        return fail(badData);
    Nesting nesting(*this);
    const uint32_t flags = readU29();
    if (!good())
        return false;
    // With bit 0 clear the header is a reference, and no traits or members follow.
    if (!(flags & 1)) {
        RCObj* reference = referredTo(flags);
        return reference && resolveReference(reference, value);
    }
    const NativeClassInfo* info = readTraits(flags);
    if (!info)
        return false;
    NativeObject* object = info->newInstance(*context_);
    if (!object)
        return fail(outOfMemory);
    // Stored before the members are read, so a member can refer to its own object and nested
    // objects get later positions.
    appendToStore(object);
    {
        InProgressScope scope(inProgress_, object);
        if (!readObjectMembers(*object, *info))
            return false;
    }
    value = RCRef<NativeObject>(object);
    return true;
}

// Keyed elements come first, as name and value pairs closed by an empty key; denseCount values
// without keys follow. The order is fixed by the format, and the keyed part is present even when
// it holds nothing but the empty key.
bool NativeObjectInput::readArrayBody(NoltArray& array, uint32_t denseCount)
{
    std::string key;
    while (readStringBody(key) && !key.empty()) {
        array.addKey(key);
        if (!array.addFrom(*this))
            return false;
    }
    for (uint32_t index = 0; index < denseCount && good(); ++index)
        array.addFrom(*this);
    return good();
}

// Lets a caller that asks for an array receive a single value of another type, held in a new
// NoltArray. That wrapper was not in the input, so it is not stored; storing it would shift later
// references.
bool NativeObjectInput::readBoxedValue(RCRef<NoltArray>& value)
{
    auto boxed = makeRC<NoltArray>(*context_, false);
    // If addFrom fails without setting a status, badData is set, so a false result comes with a
    // failed status.
    if (!boxed->addFrom(*this))
        return good() ? fail(badData) : false;
    value = std::move(boxed);
    return true;
}

bool NativeObjectInput::readArray(RCRef<NoltArray>& value)
{
    value.reset();
    // Only peeked, because the boxed path must find the marker still in place.
    const uint8_t peeked = peekMarker();
    if (!good())
        return false;
    if (!is(peeked, NoltMarker::array) && !isNullMarker(peeked))
        return readBoxedValue(value);
    Nesting nesting(*this);
    uint8_t marker = 0;
    const std::optional<uint32_t> inlineLength = startComplex(
        value, [](uint8_t candidate) { return is(candidate, NoltMarker::array); }, marker);
    if (!inlineLength)
        return good();
    const uint32_t length = *inlineLength;
    auto* made = new NoltArray(*context_, true);
    appendToStore(made);
    {
        InProgressScope scope(inProgress_, made);
        if (!readArrayBody(*made, length))
            return false;
    }
    value = RCRef<NoltArray>(made);
    return true;
}

// Drops a value of any type by reading it in full. Jumping over the bytes would not do: strings
// and objects inside must still enter the store, or later references would be wrong.
bool NativeObjectInput::skipValue()
{
    RCRef<NoltArray> dropped;
    return readArray(dropped);
}

namespace {

template <typename T>
using Reader = bool (NativeObjectInput::*)(RCRef<T>&);
template <typename T>
using Writer = void (NativeObjectOutput::*)(T*);

// Reads one complex value and passes it to the matching writer. The pointer may be null, when the
// input held null, and nothing is written if the read fails.
template <typename T>
bool copyComplex(NativeObjectInput& input, NativeObjectOutput& output, Reader<T> read, Writer<T> write)
{
    RCRef<T> value;
    if (!(input.*read)(value))
        return false;
    (output.*write)(value.get());
    return true;
}

}

// Copies one value to the output by decoding and writing it again. The marker is only peeked here,
// so that the typed read chosen below can take it.
bool NativeObjectInput::copyValue(NativeObjectOutput& output)
{
    const uint8_t marker = peekMarker();
    if (!good())
        return false;
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::undefined:
    case NoltMarker::null:
        // No typed read follows to take the marker, so it is dropped here. Undefined is written as
        // null and does not survive the copy.
        dropMarker();
        output.writeNull();
        return true;
    case NoltMarker::falseValue:
    case NoltMarker::trueValue: {
        bool value = false;
        return readBoolean(value) && (output.writeBoolean(value), true);
    }
    case NoltMarker::integer: {
        int32_t value = 0;
        return readInt(value) && (output.writeInt(value), true);
    }
    case NoltMarker::doubleValue: {
        double value = 0;
        return readDouble(value) && (output.writeDouble(value), true);
    }
    case NoltMarker::string: {
        std::optional<std::string> value;
        // The optional holds a text here, because the marker was string and not null.
        return readString(value) && (output.writeString(std::string_view(*value)), true);
    }
    case NoltMarker::xmlDocument:
    case NoltMarker::xml:
        return copyComplex(*this, output, &NativeObjectInput::readXML, &NativeObjectOutput::writeXML);
    case NoltMarker::date:
        return copyComplex(*this, output, &NativeObjectInput::readDate, &NativeObjectOutput::writeDate);
    case NoltMarker::array:
        return copyComplex(*this, output, &NativeObjectInput::readArray, &NativeObjectOutput::writeArray);
    case NoltMarker::object:
        return copyComplex(*this, output, &NativeObjectInput::readObject, &NativeObjectOutput::writeObject);
    case NoltMarker::byteArray:
        return copyComplex(*this, output, &NativeObjectInput::readByteArray, &NativeObjectOutput::writeByteArray);
    case NoltMarker::intVector:
        return copyComplex(*this, output, &NativeObjectInput::readIntVector, &NativeObjectOutput::writeIntVector);
    case NoltMarker::uintVector:
        return copyComplex(*this, output, &NativeObjectInput::readUintVector, &NativeObjectOutput::writeUintVector);
    case NoltMarker::doubleVector:
        return copyComplex(
            *this, output, &NativeObjectInput::readDoubleVector, &NativeObjectOutput::writeDoubleVector);
    case NoltMarker::objectVector:
        return copyComplex(
            *this, output, &NativeObjectInput::readObjectVector, &NativeObjectOutput::writeObjectVector);
    case NoltMarker::dictionary:
        return copyComplex(
            *this, output, &NativeObjectInput::readDictionary, &NativeObjectOutput::writeDictionary);
    }
    return fail(badData);
}

// Copies up to count values and returns how many succeeded. A marker above dictionary ends the run
// without a failure and stays peeked for the next read; after a failed read, good() tells the
// caller why fewer were copied.
uint32_t NativeObjectInput::copyValues(NativeObjectOutput& output, uint32_t count)
{
    uint32_t copied = 0;
    while (copied < count && peekMarker() <= static_cast<uint8_t>(NoltMarker::dictionary) && good()) {
        if (!copyValue(output))
            break;
        ++copied;
    }
    return copied;
}

}
