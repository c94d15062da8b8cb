// Shared UTF-16 strings: handles, numbers and comparison.
#include "app/lexivor/LexivorString.h"

#include "app/lexivor/LexivorSettings.h"

#include <utility>

namespace rostek_private {

// Strings are handles on counted buffers: a new buffer starts with one reference, copying a handle
// adds one, and the last release deletes the buffer. Empty and moved-from strings hold a reference
// to one permanent empty buffer, so value_ is never null and can be used unchecked.
void ByteRunValue::Release()
{
    if (count_-- == 1)
        delete this;
}

}

namespace {

// Holds one reference for the life of the process, so it is never deleted.
rostek_private::ByteRunValue* sharedEmpty()
{
    static auto* const empty = new rostek_private::ByteRunValue(u"");
    return empty;
}

rostek_private::ByteRunValue* makeValue(std::u16string_view units)
{
    if (units.empty()) {
        sharedEmpty()->Retain();
        return sharedEmpty();
    }
    return new rostek_private::ByteRunValue(units);
}

}

LexivorString::LexivorString() : value_(makeValue({})) {}

LexivorString::LexivorString(std::u16string_view units) : value_(makeValue(units)) {}

LexivorString::LexivorString(const LexivorString& other) : value_(other.value_) { value_->Retain(); }

LexivorString& LexivorString::operator=(const LexivorString& other)
{
    // Retaining comes first for self-assignment: a count of 1 goes to 2 and back to 1, while
    // releasing first would delete the buffer still in use.
    other.value_->Retain();
    value_->Release();
    value_ = other.value_;
    return *this;
}

// The moved-from handle keeps a reference to the shared empty buffer.
LexivorString::LexivorString(LexivorString&& other) noexcept : value_(other.value_)
{
    other.value_ = sharedEmpty();
    other.value_->Retain();
}

LexivorString& LexivorString::operator=(LexivorString&& other) noexcept
{
    // The old buffer passes to the other handle, which releases it later.
    std::swap(value_, other.value_);
    return *this;
}

LexivorString::~LexivorString() { value_->Release(); }

LexivorString LexivorString::FromInteger(int32_t number)
{
    const std::string digits = std::to_string(number);
    // Digits and the minus sign are ASCII, so each char widens directly to its UTF-16 unit.
    return LexivorString(std::u16string(digits.begin(), digits.end()));
}

int LexivorString::Compare(const LexivorString& other) const
{
    return value_ == other.value_ ? 0 : LexivorSettings::Compare()(View(), other.View());
}

void LexivorString::Clear() { *this = LexivorString(); }
