// NoltStreamReaderImpl.h: the reader's decoding, event counting and restart, for the files that instantiate it.
#pragma once

#include "telemetry/decoding/NoltStreamReader.h"

#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/BigEndian.h"
#include "telemetry/decoding/NoltBlockInput.h"
#include "telemetry/decoding/NoltMarker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>

namespace telemetry {

template <class Sink>
void BasicNoltStreamReader<Sink>::reject(const std::string& reason)
{
    throw UnparsableTelemetryData("malformed telemetry stream: " + reason);
}

template <class Sink>
BasicNoltStreamReader<Sink>::BasicNoltStreamReader(Sink& sink, const NoltReaderLimits& limits)
    : sink_(sink), limits_(limits), scratch_(kInitialBufferSize), carry_(kInitialBufferSize), scan_(limits)
{
}

template <class Sink>
uint64_t BasicNoltStreamReader<Sink>::feed(const uint8_t* bytes, size_t count)
{
    if (abandoned_)
        reject("the stream was abandoned after an earlier error");
    if (scan_.walking())
        walkBlock(bytes, count);
    const size_t carried = carriedLength_ + count;
    if (carried < retryAt_ && carried <= limits_.maxValueBytes) {
        appendToCarry(bytes, count);
        return consumedTotal_;
    }
    return decode(bytes, count);
}

template <class Sink>
uint64_t BasicNoltStreamReader<Sink>::finish()
{
    if (abandoned_)
        reject("the stream was abandoned after an earlier error");
    return decode(nullptr, 0);
}

// The grammar below is inlined whole into the two loops over top-level values, so that the block
// input stays in registers; only a member's composite value is read in a call of its own.

// The block input meets no event an earlier attempt delivered.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::counts()
{
    if constexpr (Input::replays)
        return ++eventCounter_ > deliveredMark_;
    ++eventCounter_;
    return true;
}

// The value will be read again from its start; the events delivered so far are not delivered again.
template <class Sink>
void BasicNoltStreamReader<Sink>::rewindTo(uint64_t counterAtStart)
{
    deliveredMark_ = std::max(deliveredMark_, eventCounter_);
    eventCounter_ = counterAtStart;
}

// False when the value ran short, its bytes then carried, or when a value of the block is to be
// read again through the view.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readTopLevelValue(Input& input)
{
    const NoltInputView::Position start = input.position();
    const size_t before = input.available();
    const uint64_t counterAtStart = eventCounter_;
    if constexpr (Input::replays)
        forgetKeptRuns();
    try {
        readValue(input, 0);
    } catch (const BufferEmpty& shortage) {
        rewindTo(counterAtStart);
        keepTail(start, shortage.missing);
        return false;
    } catch (const RunReferenceMet&) {
        rewindTo(counterAtStart);
        readAgainFrom_ = start.at;
        return false;
    }
    const size_t used = before - input.available();
    checkValueSize(used);
    consumedTotal_ += used;
    return true;
}

// Values that start in the carried tail, or whose events an earlier attempt delivered in part, are
// read through the view; the rest of the block goes the faster way. A value of the block that
// refers to one of its byte arrays or vectors is read again through the view, which keeps them.
template <class Sink>
uint64_t BasicNoltStreamReader<Sink>::decode(const uint8_t* bytes, size_t count)
{
    // The bytes the last attempt lacked join the carry, so a long value read again lies in one piece
    // and its runs are read in place instead of assembled in the scratch buffer and kept as copies.
    const size_t lacked = carriedLength_ != 0 && valueEnd_ > carriedLength_
        ? std::min(count, valueEnd_ - carriedLength_) : 0;
    try {
        appendToCarry(bytes, lacked);
        input_.reset(carry_.data(), carriedLength_, bytes + lacked, count - lacked);
        for (;;) {
            while ((input_.position().inCarry() || eventCounter_ < deliveredMark_) && input_.available() != 0)
                if (!readTopLevelValue(input_))
                    return consumedTotal_;
            // The rest of the block; the view has read the carried tail whole, so a value read again lies in here.
            const NoltInputView::Position rest = input_.position();
            if (readBlock(NoltBlockInput(rest.at, rest.end)))
                break;
            if (!readAgainFrom_)
                return consumedTotal_;
            input_.reset(nullptr, 0, readAgainFrom_, size_t(rest.end - readAgainFrom_));
            readAgainFrom_ = nullptr;
            if (!readTopLevelValue(input_))
                return consumedTotal_;
        }
        carriedLength_ = 0;
        retryAt_ = 0;
        valueEnd_ = 0;
        scan_.stop();
        return consumedTotal_;
    } catch (...) {
        abandoned_ = true;
        throw;
    }
}

// readBlock is this loop in an explicit specialization in each file that instantiates the reader:
// an ordinary function, which the compiler splits into a hot and a cold part, where it leaves
// template instantiations whole.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readValues(Input input)
{
    while (input.available() != 0)
        if (!readTopLevelValue(input))
            return false;
    return true;
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readValue(Input& input, uint32_t depth)
{
    const uint8_t marker = input.readByte();
    if (!readScalar(input, marker))
        readComposite(input, marker, depth);
}

// A member's value; a composite one is read in a call of its own, which keeps the input of this
// object in registers.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readMember(Input& input, uint32_t depth)
{
    const uint8_t marker = input.readByte();
    if (!readScalar(input, marker))
        input = readCompositeApart(input, marker, depth);
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readScalar(Input& input, uint8_t marker)
{
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::null:
        if (counts<Input>())
            sink_.onNull();
        return true;
    case NoltMarker::falseValue:
    case NoltMarker::trueValue:
        if (counts<Input>())
            sink_.onBoolean(static_cast<NoltMarker>(marker) == NoltMarker::trueValue);
        return true;
    case NoltMarker::integer: {
        const int32_t value = input.readU29();
        if (counts<Input>())
            sink_.onInteger(value);
        return true;
    }
    case NoltMarker::doubleValue: {
        const double value = input.readDouble();
        if (counts<Input>())
            sink_.onDouble(value);
        return true;
    }
    case NoltMarker::string: {
        const uint32_t id = readString(input);
        if (counts<Input>())
            sink_.onString(id);
        return true;
    }
    case NoltMarker::date:
        if (counts<Input>())
            sink_.onDate(0.0);
        return true;
    default:
        return false;
    }
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readComposite(Input& input, uint8_t marker, uint32_t depth)
{
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::object:
        readObject(input, depth + 1);
        break;
    case NoltMarker::byteArray:
    case NoltMarker::intVector:
    case NoltMarker::uintVector:
    case NoltMarker::doubleVector:
        readRun(input, marker);
        break;
    default:
        break;
    }
}

template <class Sink>
template <class Input>
[[gnu::noinline]] Input BasicNoltStreamReader<Sink>::readCompositeApart(Input input, uint8_t marker, uint32_t depth)
{
    readComposite(input, marker, depth);
    return input;
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline uint32_t BasicNoltStreamReader<Sink>::readString(Input& input)
{
    const int32_t header = input.readU29();
    if (header == 1)
        return 0;
    if ((header & 1) == 0) {
        const int32_t index = header >> 1;
        if (index < 0 || static_cast<size_t>(index) >= strings_.size())
            reject("string reference " + std::to_string(index) + " beyond the " +
                std::to_string(strings_.size()) + " strings read");
        return strings_[static_cast<size_t>(index)];
    }
    const int32_t length = header >> 1;
    if (length <= 0)
        return 0;
    if (static_cast<uint32_t>(length) > limits_.maxStringLength)
        reject("string of " + std::to_string(length) + " bytes, above the limit of " +
            std::to_string(limits_.maxStringLength));
    const uint8_t* text = input.readRun(static_cast<size_t>(length), scratch_);
    const uint32_t id = sink_.nameToId({reinterpret_cast<const char*>(text), static_cast<size_t>(length)});
    if (counts<Input>())
        strings_.push_back(id);
    return id;
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readObject(Input& input, uint32_t depth)
{
    if (depth > limits_.maxObjectDepth)
        reject("objects nested deeper than " + std::to_string(limits_.maxObjectDepth) + " levels");
    const int32_t flags = input.readU29();
    if ((flags & 1) == 0)
        return;
    if constexpr (Input::replays)
        ++composites_;
    if ((flags & 2) == 0) {
        if (readObjectOfTrait(input, flags >> 2, depth))
            return;
    } else
        readObjectWithInlineTraits(input, flags, depth);
    if (counts<Input>())
        sink_.endObject();
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readObjectOfTrait(Input& input, int32_t index, uint32_t depth)
{
    if (index < 0 || static_cast<size_t>(index) >= traits_.size())
        reject("trait reference " + std::to_string(index) + " beyond the " +
            std::to_string(traits_.size()) + " traits read");
    const Trait trait = traits_[static_cast<size_t>(index)];
    if constexpr (Sink::takesScalarObjects && !Input::replays) {
        if (trait.memberCount - 1 < kMaxScalarObjectMembers)
            return readScalarObject(input, trait, depth);
    }
    if (counts<Input>())
        sink_.beginObject(trait.classNameId);
    readMembers(input, traitMembers_, trait.firstMember, trait.memberCount, depth);
    return false;
}

// Only the block input comes here: it meets no delivered event, and a shortage delivers nothing of
// the object read so far, so its events are counted as they are delivered. From the first member
// the run does not take on, the object is read member by member.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readScalarObject(Input& input, const Trait& trait,
    uint32_t depth)
{
    NoltScalar values[kMaxScalarObjectMembers];
    NewStrings newStrings;
    for (uint32_t i = 0; i < trait.memberCount; ++i) {
        const Input memberStart = input;
        if (!readRunMember(input, values[i], newStrings)) {
            input = memberStart;
            if (counts<Input>())
                sink_.beginObject(trait.classNameId);
            if (newStrings.count != 0)
                enterNewStrings(newStrings);
            if (i != 0)
                deliverScalarRun(trait.firstMember, values, i);
            readMembers(input, traitMembers_, trait.firstMember + i, trait.memberCount - i, depth);
            return false;
        }
    }
    if (newStrings.count != 0)
        enterNewStrings(newStrings);
    eventCounter_ += 2 + 2 * uint64_t{trait.memberCount};
    sink_.onScalarObject(trait.classNameId, traitMembers_.data() + trait.firstMember, values, trait.memberCount);
    return true;
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readRunMember(Input& input, NoltScalar& value,
    NewStrings& newStrings)
{
    const uint8_t marker = input.readByte();
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::null:
        value.kind = NoltScalar::Kind::null;
        return true;
    case NoltMarker::falseValue:
    case NoltMarker::trueValue:
        value.kind = NoltScalar::Kind::boolean;
        value.boolean = static_cast<NoltMarker>(marker) == NoltMarker::trueValue;
        return true;
    case NoltMarker::integer:
        value.kind = NoltScalar::Kind::integer;
        value.integer = input.readU29();
        return true;
    case NoltMarker::doubleValue:
        value.kind = NoltScalar::Kind::doubleValue;
        value.doubleValue = input.readDouble();
        return true;
    case NoltMarker::string: {
        // A reference to a string of this object not yet entered goes the member way.
        const int32_t header = input.readU29();
        value.kind = NoltScalar::Kind::string;
        if (header == 1) {
            value.stringId = 0;
            return true;
        }
        if ((header & 1) != 0)
            return readNewRunString(input, header >> 1, value, newStrings);
        const size_t index = static_cast<uint32_t>(header) >> 1;
        if (header < 0 || index >= strings_.size())
            return false;
        value.stringId = strings_[index];
        return true;
    }
    case NoltMarker::date:
        value.kind = NoltScalar::Kind::date;
        return true;
    default:
        return false;
    }
}

// Interning is idempotent, so a string interned here and read again after a shortage gets the same
// id. A length the general way rejects or reads as the empty string goes that way.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline bool BasicNoltStreamReader<Sink>::readNewRunString(Input& input, int32_t length,
    NoltScalar& value, NewStrings& newStrings)
{
    if (length <= 0 || static_cast<uint32_t>(length) > limits_.maxStringLength)
        return false;
    const uint8_t* text = input.readRun(static_cast<size_t>(length), scratch_);
    value.stringId = sink_.nameToId({reinterpret_cast<const char*>(text), static_cast<size_t>(length)});
    newStrings.ids[newStrings.count++] = value.stringId;
    return true;
}

// Each new string is an event of its own, as where the general way reads it.
template <class Sink>
[[gnu::noinline]] void BasicNoltStreamReader<Sink>::enterNewStrings(const NewStrings& newStrings)
{
    eventCounter_ += newStrings.count;
    for (uint32_t i = 0; i < newStrings.count; ++i)
        strings_.push_back(newStrings.ids[i]);
}

template <class Sink>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::deliverScalarRun(uint32_t first, const NoltScalar* values, uint32_t count)
{
    eventCounter_ += 2 * uint64_t{count};
    if constexpr (Sink::takesScalarObjects)
        sink_.onScalarMembers(traitMembers_.data() + first, values, count);
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readObjectWithInlineTraits(Input& input, int32_t flags, uint32_t depth)
{
    const bool externalizable = (flags & 4) != 0;
    const bool dynamic = (flags & 8) != 0 && !externalizable;
    const int32_t sealed = externalizable ? 0 : std::max(flags >> 4, 0);
    if (static_cast<uint32_t>(sealed) > limits_.maxSealedMembers)
        reject("class with " + std::to_string(sealed) + " members, above the limit of " +
            std::to_string(limits_.maxSealedMembers));
    const uint32_t classNameId = readString(input);
    std::vector<uint32_t> names;
    names.reserve(static_cast<size_t>(std::min<size_t>(static_cast<size_t>(sealed), input.available())));
    for (int32_t i = 0; i < sealed; ++i)
        names.push_back(readString(input));
    const std::vector<uint32_t>* memberNames = &names;
    uint32_t first = 0;
    if (counts<Input>()) {
        first = static_cast<uint32_t>(traitMembers_.size());
        traits_.push_back({classNameId, first, static_cast<uint32_t>(sealed)});
        traitMembers_.insert(traitMembers_.end(), names.begin(), names.end());
        memberNames = &traitMembers_;
    }
    if (counts<Input>())
        sink_.beginObject(classNameId);
    readMembers(input, *memberNames, first, static_cast<uint32_t>(sealed), depth);
    if (dynamic)
        readDynamicMembers(input, depth);
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readMembers(Input& input, const std::vector<uint32_t>& names, uint32_t first,
    uint32_t count, uint32_t depth)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (counts<Input>())
            sink_.setField(names[first + i]);
        readMember(input, depth);
    }
}

template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readDynamicMembers(Input& input, uint32_t depth)
{
    for (uint32_t i = 0; i < kMaxDynamicMembers; ++i) {
        const uint32_t name = readString(input);
        if (name == 0)
            return;
        if (counts<Input>())
            sink_.setField(name);
        readMember(input, depth);
    }
}

template <class Sink>
uint32_t BasicNoltStreamReader<Sink>::readVectorLength(int32_t header)
{
    const int32_t length = header >> 1;
    if (length < 0)
        reject("negative array length " + std::to_string(length));
    return static_cast<uint32_t>(length);
}

// Marker 12 holds bytes; markers 13 to 15 a "fixed" byte, then 32-bit integers or doubles.
template <class Sink>
template <class Input>
[[gnu::always_inline]] inline void BasicNoltStreamReader<Sink>::readRun(Input& input, uint8_t marker)
{
    const int32_t header = input.readU29();
    if ((header & 1) == 0) {
        if constexpr (!Input::replays)
            throw RunReferenceMet{};
        const KeptRun* kept = findKeptRun(header, marker);
        if (kept && counts<Input>())
            deliverRun(marker, kept->bytes, kept->count, kept->fixed);
        return;
    }
    const uint32_t count = readVectorLength(header);
    const bool isBytes = static_cast<NoltMarker>(marker) == NoltMarker::byteArray;
    if (!isBytes && count > limits_.maxVectorLength)
        reject("vector of " + std::to_string(count) + " elements, above the limit of " +
            std::to_string(limits_.maxVectorLength));
    const bool fixed = !isBytes && input.readByte() != 0;
    const uint8_t* bytes = input.readRun(size_t{count} * runWidth(marker), scratch_);
    if constexpr (Input::replays)
        keepRun(composites_++, marker, bytes, count, fixed);
    if (counts<Input>())
        deliverRun(marker, bytes, count, fixed);
}

template <class Sink>
void BasicNoltStreamReader<Sink>::forgetKeptRuns()
{
    composites_ = 0;
    keptRuns_.clear();
    keptCopies_.clear();
}

template <class Sink>
void BasicNoltStreamReader<Sink>::keepRun(uint32_t index, uint8_t marker, const uint8_t* bytes, uint32_t count,
    bool fixed)
{
    if (keptRuns_.size() >= kMaxKeptRuns)
        return;
    const std::less<const uint8_t*> before;
    const uint8_t* scratch = scratch_.data();
    if (!before(bytes, scratch) && before(bytes, scratch + scratch_.size())) {
        keptCopies_.emplace_back(bytes, bytes + size_t{count} * runWidth(marker));
        bytes = keptCopies_.back().data();
    }
    keptRuns_.push_back({index, marker, fixed, count, bytes});
}

// A reference to an object, to what was not kept or to a run of another kind finds nothing.
template <class Sink>
auto BasicNoltStreamReader<Sink>::findKeptRun(int32_t header, uint8_t marker) const -> const KeptRun*
{
    if (header < 0)
        return nullptr;
    const uint32_t index = static_cast<uint32_t>(header) >> 1;
    const auto kept = std::lower_bound(keptRuns_.begin(), keptRuns_.end(), index,
        [](const KeptRun& run, uint32_t wanted) { return run.index < wanted; });
    if (kept == keptRuns_.end() || kept->index != index || kept->marker != marker)
        return nullptr;
    return &*kept;
}

template <class Sink>
void BasicNoltStreamReader<Sink>::deliverRun(uint8_t marker, const uint8_t* bytes, uint32_t count, bool fixed)
{
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::byteArray:
        sink_.onByteArray(bytes, count);
        break;
    case NoltMarker::doubleVector: {
        std::unique_ptr<double[]> values(new double[count]);
        for (uint32_t i = 0; i < count; ++i)
            values[i] = loadBigEndianDouble(bytes + size_t{i} * 8);
        sink_.onDoubleVector(std::move(values), count);
        break;
    }
    default: {
        std::vector<uint32_t> values(count);
        for (uint32_t i = 0; i < count; ++i)
            values[i] = loadBigEndian32(bytes + size_t{i} * 4);
        sink_.onUintVector(NativeNolt::makeRC<NativeNolt::NoltUintVector>(std::move(values), fixed));
        break;
    }
    }
}

template <class Sink>
void BasicNoltStreamReader<Sink>::rejectValueSize(uint64_t bytes) const
{
    reject("a single value of " + std::to_string(bytes) + " bytes, above the limit of " +
        std::to_string(limits_.maxValueBytes));
}

// The failed value's bytes become the carry, read again as soon as the walk over them finds the value whole. Without
// the walk, a second attempt comes once the bytes the read lacked have arrived; later ones of a long value also wait
// until its bytes have doubled, so that reading it again costs no more than twice its length.
template <class Sink>
void BasicNoltStreamReader<Sink>::keepTail(const NoltInputView::Position& start, size_t missing)
{
    const size_t tail = start.available();
    checkValueSize(tail);
    const bool readAgain = start.inCarry() && start.at == carry_.data();
    valueEnd_ = tail + missing;
    const size_t carryOffset = start.inCarry() ? size_t(start.at - carry_.data()) : 0;
    const size_t carryLeft = start.inCarry() ? size_t(start.end - start.at) : 0;
    const uint8_t* data = start.inCarry() ? start.next : start.at;
    reserveCarry(tail, carryOffset + carryLeft);
    if (carryOffset != 0)
        std::memmove(carry_.data(), carry_.data() + carryOffset, carryLeft);
    if (tail != carryLeft)
        std::memcpy(carry_.data() + carryLeft, data, tail - carryLeft);
    carriedLength_ = tail;
    walkCarriedValue(readAgain);
    if (scan_.walking())
        retryAt_ = std::numeric_limits<size_t>::max();
    else
        retryAt_ = std::max(valueEnd_, readAgain && tail > kShortTail ? 2 * tail : 0);
}

// A walk begins over the bytes of a value's first attempt and goes on over those carried since. When it has found the
// end of a value the reader ran short of, the two disagree (on malformed input), and the reader goes on without it.
template <class Sink>
void BasicNoltStreamReader<Sink>::walkCarriedValue(bool readAgain)
{
    if (!readAgain)
        scan_.begin(carry_.data(), carriedLength_, traits_);
    else if (scan_.walking())
        scan_.advance(carry_.data() + scan_.walked(), carriedLength_ - size_t(scan_.walked()), traits_);
    if (scan_.found())
        scan_.stop();
}

template <class Sink>
void BasicNoltStreamReader<Sink>::walkBlock(const uint8_t* bytes, size_t count)
{
    try {
        scan_.advance(bytes, count, traits_);
    } catch (...) {
        abandoned_ = true;
        throw;
    }
    if (scan_.found()) {
        valueEnd_ = size_t(scan_.walked());
        retryAt_ = valueEnd_;
    }
}

template <class Sink>
void BasicNoltStreamReader<Sink>::appendToCarry(const uint8_t* bytes, size_t count)
{
    reserveCarry(carriedLength_ + count, carriedLength_);
    if (count != 0)
        std::memcpy(carry_.data() + carriedLength_, bytes, count);
    carriedLength_ += count;
}

// Grows by a step while the tail grows slowly, else at least doubles.
template <class Sink>
void BasicNoltStreamReader<Sink>::reserveCarry(size_t length, size_t kept)
{
    const size_t current = carry_.capacity();
    if (length <= current)
        return;
    size_t capacity = std::max(length, current * 2);
    if (length - current <= kCarryGrowthStep)
        capacity = std::max(capacity, current + kCarryGrowthStep);
    carry_.grow(capacity, kept);
}

}
