// NoltValueScan.cpp: the walk over a value's bytes, one byte or one skipped run at a time.
#include "telemetry/decoding/NoltValueScan.h"

#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltU29.h"

#include <algorithm>
#include <limits>

namespace telemetry {

// The first attempt read as far as these bytes go and stopped inside the item where the walk stops, so both have
// completed the same traits; the reader's table has resolved every trait reference among the bytes.
void NoltValueScan::begin(const uint8_t* bytes, size_t count, const std::vector<NoltTrait>& traits)
{
    state_ = State::walking;
    item_ = Item::marker;
    u29Bytes_ = 0;
    u29_ = 0;
    skipLeft_ = 0;
    walked_ = 0;
    traitsBefore_ = std::numeric_limits<size_t>::max();  // known once these bytes are walked
    valueTraits_.clear();
    objects_.clear();
    advance(bytes, count, traits);
    if (valueTraits_.size() > traits.size())
        stop();
    else
        traitsBefore_ = traits.size() - valueTraits_.size();
}

size_t NoltValueScan::advance(const uint8_t* bytes, size_t count, const std::vector<NoltTrait>& traits)
{
    traits_ = &traits;
    const uint8_t* at = bytes;
    const uint8_t* const end = bytes + count;
    while (state_ == State::walking && at != end) {
        if (item_ == Item::skip) {
            const uint64_t step = std::min<uint64_t>(skipLeft_, uint64_t(end - at));
            at += step;
            skipLeft_ -= step;
            if (skipLeft_ == 0)
                afterSkip();
            continue;
        }
        const uint8_t byte = *at++;
        if (item_ == Item::marker) {
            onMarker(byte);
            continue;
        }
        // A U29: three bytes of 7 bits while the high bit is set, then a fourth of 8 bits.
        if (u29Bytes_ < 3) {
            u29_ = (u29_ << 7) | (byte & 0x7fu);
            if ((byte & 0x80u) != 0) {
                ++u29Bytes_;
                continue;
            }
        } else {
            u29_ = (u29_ << 8) | byte;
        }
        const int32_t value = u29Bytes_ < 3 ? int32_t(u29_) : signExtendedU29(u29_);
        u29Bytes_ = 0;
        u29_ = 0;
        onU29(value);
    }
    walked_ += uint64_t(at - bytes);
    return size_t(at - bytes);
}

void NoltValueScan::onMarker(uint8_t marker)
{
    switch (static_cast<NoltMarker>(marker)) {
    case NoltMarker::integer:
        item_ = Item::integer;
        break;
    case NoltMarker::doubleValue:
        skip(8, false);
        break;
    case NoltMarker::string:
        expectString(StringRole::value);
        break;
    case NoltMarker::object:
        if (objects_.size() >= limits_.maxObjectDepth)
            return endHere();
        item_ = Item::objectFlags;
        break;
    case NoltMarker::byteArray:
    case NoltMarker::intVector:
    case NoltMarker::uintVector:
    case NoltMarker::doubleVector:
        runMarker_ = marker;
        item_ = Item::runHeader;
        break;
    default:
        valueDone();  // a marker that reads nothing after itself
        break;
    }
}

void NoltValueScan::onU29(int32_t value)
{
    switch (item_) {
    case Item::integer:
        return valueDone();
    case Item::stringHeader:
        return onStringHeader(value);
    case Item::objectFlags:
        return onObjectFlags(value);
    case Item::runHeader:
        return onRunHeader(value);
    default:
        return;
    }
}

// The empty string (also a length not above 0) names nothing; a reference names a string of the table.
void NoltValueScan::onStringHeader(int32_t header)
{
    if (header == 1)
        return stringDone(false);
    if ((header & 1) == 0)
        return header < 0 ? endHere() : stringDone(true);
    const int32_t length = header >> 1;
    if (length <= 0)
        return stringDone(false);
    if (uint32_t(length) > limits_.maxStringLength)
        return endHere();
    skip(uint64_t(length), true);
}

void NoltValueScan::onObjectFlags(int32_t flags)
{
    if ((flags & 1) == 0)
        return valueDone();  // an object reference
    if ((flags & 2) == 0) {
        uint32_t members = 0;
        if (!traitMembers(flags >> 2, members))
            return endHere();
        objects_.push_back({0, members, 0, false});
        return nextMember();
    }
    const bool externalizable = (flags & 4) != 0;
    const uint32_t sealed = externalizable ? 0 : uint32_t(std::max(flags >> 4, 0));
    if (sealed > limits_.maxSealedMembers)
        return endHere();
    objects_.push_back({sealed, sealed, 0, (flags & 8) != 0 && !externalizable});
    expectString(StringRole::className);
}

// Byte arrays and, after a "fixed" byte, vectors of 32-bit integers or doubles; an even header is a reference.
void NoltValueScan::onRunHeader(int32_t header)
{
    if ((header & 1) == 0)
        return valueDone();
    const int32_t count = header >> 1;
    if (count < 0)
        return endHere();
    const NoltMarker kind = static_cast<NoltMarker>(runMarker_);
    if (kind == NoltMarker::byteArray)
        return skip(uint64_t(count), false);
    if (uint32_t(count) > limits_.maxVectorLength)
        return endHere();
    skip(1 + uint64_t(count) * (kind == NoltMarker::doubleVector ? 8 : 4), false);
}

void NoltValueScan::afterSkip()
{
    if (skippingString_)
        stringDone(true);
    else
        valueDone();
}

void NoltValueScan::expectString(StringRole role)
{
    item_ = Item::stringHeader;
    role_ = role;
}

void NoltValueScan::skip(uint64_t count, bool isString)
{
    skippingString_ = isString;
    if (count == 0)
        return afterSkip();
    item_ = Item::skip;
    skipLeft_ = count;
}

// `named`: a string other than the empty one, which ends a dynamic object's members.
void NoltValueScan::stringDone(bool named)
{
    switch (role_) {
    case StringRole::value:
        return valueDone();
    case StringRole::className:
        return nextName();
    case StringRole::memberName:
        --objects_.back().namesLeft;
        return nextName();
    case StringRole::dynamicName:
        if (!named) {
            objects_.pop_back();
            return valueDone();
        }
        item_ = Item::marker;
        return;
    }
}

// Once its member names are read, the inline trait enters the table.
void NoltValueScan::nextName()
{
    OpenObject& object = objects_.back();
    if (object.namesLeft != 0)
        return expectString(StringRole::memberName);
    valueTraits_.push_back(object.membersLeft);
    nextMember();
}

void NoltValueScan::nextMember()
{
    const OpenObject& object = objects_.back();
    if (object.membersLeft != 0) {
        item_ = Item::marker;
        return;
    }
    if (object.dynamic && object.dynamicPairs < kMaxDynamicMembers)
        return expectString(StringRole::dynamicName);
    objects_.pop_back();
    valueDone();
}

void NoltValueScan::valueDone()
{
    if (objects_.empty())
        return endHere();
    OpenObject& object = objects_.back();
    if (object.membersLeft != 0)
        --object.membersLeft;
    else
        ++object.dynamicPairs;
    nextMember();
}

// The reader's table holds the traits before the value and those of the value its attempts have read, in the order the
// walk found them; the value's later ones only the walk knows.
bool NoltValueScan::traitMembers(int32_t index, uint32_t& count) const
{
    if (index < 0)
        return false;
    const size_t at = size_t(index);
    if (at < traits_->size()) {
        count = (*traits_)[at].memberCount;
        return true;
    }
    if (at < traitsBefore_ || at - traitsBefore_ >= valueTraits_.size())
        return false;
    count = valueTraits_[at - traitsBefore_];
    return true;
}

}
