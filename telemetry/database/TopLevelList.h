// The node indices of a forest's top-level nodes in order, read like a vector and kept in groups of 64: a full group
// keeps its indices as steps of one or two bytes from its first when they fit, else whole.
#pragma once

#include "telemetry/database/SegmentedArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace telemetry {

class TopLevelList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint32_t*;
        using reference = uint32_t;

        const_iterator(const TopLevelList& list, size_t position) : list_(&list), position_(position) {}
        uint32_t operator*() const { return (*list_)[position_]; }
        const_iterator& operator++()
        {
            ++position_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }
        bool operator!=(const const_iterator& other) const { return position_ != other.position_; }

    private:
        const TopLevelList* list_;
        size_t position_;
    };

    void push_back(uint32_t index)
    {
        filling_[fillCount_++] = index;
        if (fillCount_ == groupSize)
            sealGroup();
    }

    uint32_t operator[](size_t i) const
    {
        const size_t group = i / groupSize;
        const uint32_t slot = uint32_t(i % groupSize);
        if (group == groups_.size())
            return filling_[slot];
        const Group& sealed = groups_.at(uint32_t(group));
        const unsigned char* steps = &bytes_.at(sealed.at & ~widthMask);
        switch (sealed.at & widthMask) {
        case 1:
            return sealed.first + steps[slot];
        case 2:
            return sealed.first + read<uint16_t>(steps + 2 * slot);
        default:
            return read<uint32_t>(steps + 4 * slot);
        }
    }

    uint32_t back() const { return (*this)[size() - 1]; }
    size_t size() const { return groups_.size() * groupSize + fillCount_; }
    bool empty() const { return size() == 0; }

    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }

    bool operator==(const std::vector<uint32_t>& other) const
    {
        if (other.size() != size())
            return false;
        for (size_t i = 0; i < other.size(); ++i)
            if ((*this)[i] != other[i])
                return false;
        return true;
    }

private:
    static constexpr uint32_t groupSize = 64;
    // A group's bytes start at a multiple of 64, so the low bits of their position hold the width of a step.
    static constexpr uint32_t widthMask = 63;

    struct Group {
        uint32_t first;
        uint32_t at;  // position of the steps in bytes_, plus their width: 1, 2 or 4 (whole indices)
    };

    template <typename T>
    static T read(const unsigned char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    // Out of line: it runs once a group, and the appends that inline push_back stay small.
    [[gnu::noinline]] void sealGroup()
    {
        // The widest step from the first index, in a loop without early exit that the compiler vectorises. Steps
        // count modulo 2^32, as reading adds them back, so an index below the first reads back whole as well.
        const uint32_t first = filling_[0];
        uint32_t widest = 0;
        for (uint32_t slot = 1; slot < groupSize; ++slot)
            widest = std::max(widest, filling_[slot] - first);
        const uint32_t width = widest > 0xFFFF ? 4 : widest > 0xFF ? 2 : 1;
        const uint32_t at = bytes_.reserve(width * groupSize);
        unsigned char* steps = &bytes_.at(at);
        for (uint32_t slot = 0; slot < groupSize; ++slot) {
            const uint32_t step = width == 4 ? filling_[slot] : filling_[slot] - first;
            if (width == 1) {
                steps[slot] = uint8_t(step);
            } else if (width == 2) {
                const uint16_t narrow = uint16_t(step);
                std::memcpy(steps + 2 * slot, &narrow, sizeof narrow);
            } else {
                std::memcpy(steps + 4 * slot, &step, sizeof step);
            }
        }
        groups_.append() = {first, at | width};
        fillCount_ = 0;
    }

    SegmentedArray<Group, 10, 6> groups_;
    SegmentedArray<unsigned char, 16, 9> bytes_;
    uint32_t filling_[groupSize] = {};
    uint32_t fillCount_ = 0;
};

}
