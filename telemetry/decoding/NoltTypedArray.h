// NoltTypedArray.h: the int, uint, double and object vectors of the NativeNolt object model.
#pragma once

#include "telemetry/decoding/RCObj.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace NativeNolt {

class NativeNoltContext;
class NoltArray;

// Elements, their length, the fixed flag and the highest index read or written through at/set.
template <typename T>
class NoltVector : public RCObj {
public:
    uint32_t length() const { return static_cast<uint32_t>(elements_.size()); }
    bool isFixed() const { return fixed_; }
    int32_t highestIndexAccessed() const { return highest_; }

    // An index at or beyond the length yields the default element and changes nothing.
    T at(uint32_t index)
    {
        if (index >= length())
            return T{};
        touch(index);
        return elements_[index];
    }

    void set(uint32_t index, T value)
    {
        if (index >= length())
            return;
        touch(index);
        elements_[index] = value;
    }

    const T* data() const { return elements_.data(); }
    T* data() { return elements_.data(); }
    const std::vector<T>& elements() const { return elements_; }

protected:
    enum class Accessed { none, all };

    NoltVector(std::vector<T> elements, bool fixed, Accessed accessed)
        : elements_(std::move(elements)), fixed_(fixed),
          highest_(accessed == Accessed::all ? static_cast<int32_t>(elements_.size()) : -1)
    {
    }

    std::vector<T> elements_;

private:
    void touch(uint32_t index)
    {
        if (static_cast<int64_t>(index) > highest_)
            highest_ = static_cast<int32_t>(index);
    }

    bool fixed_;
    int32_t highest_;
};

template <typename T>
class NoltTypedArray final : public NoltVector<T> {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, double>,
        "vectors hold int32_t, uint32_t, double or NoltArray*");

public:
    // `length` zero elements; nothing accessed yet.
    NoltTypedArray(uint32_t length, bool fixed)
        : NoltVector<T>(std::vector<T>(length), fixed, NoltVector<T>::Accessed::none)
    {
    }

    // Takes the values over; the highest index is then their count.
    NoltTypedArray(std::vector<T> values, bool fixed)
        : NoltVector<T>(std::move(values), fixed, NoltVector<T>::Accessed::all)
    {
    }
};

// An object vector: each element a boxed NoltArray on the creating context, owned by the vector.
template <>
class NoltTypedArray<NoltArray*> final : public NoltVector<NoltArray*> {
public:
    NoltTypedArray(NativeNoltContext& context, uint32_t length, bool fixed,
        std::optional<std::string> typeName = std::nullopt);
    ~NoltTypedArray() override;

    const std::optional<std::string>& typeName() const { return typeName_; }

protected:
    void dropReferences() override;

private:
    std::optional<std::string> typeName_;
};

using NoltIntVector = NoltTypedArray<int32_t>;
using NoltUintVector = NoltTypedArray<uint32_t>;
using NoltDoubleVector = NoltTypedArray<double>;
using NoltObjectVector = NoltTypedArray<NoltArray*>;

}
