// A list that only grows at its end, read like a vector; its blocks never move, so growing copies nothing.
#pragma once

#include "telemetry/database/SegmentedArray.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace telemetry {

// Gives a SegmentedArray the reading side of a vector, with push_back as the one way to change it.
// Iterators hold the list's address and a position and read through the list, so they keep working
// while it grows, but not once it is moved or destroyed. The end position is fixed when end() is
// called, so a loop does not reach elements appended after that.
template <typename Element, unsigned BlockBits>
class AppendOnlyList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = const Element*;
        using reference = const Element&;

        const_iterator(const AppendOnlyList& list, uint32_t position) : list_(&list), position_(position) {}
        reference operator*() const { return (*list_)[position_]; }
        const_iterator& operator++()
        {
            ++position_;
            return *this;
        }
        // Compares positions alone, so both iterators must come from the same list.
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }
        bool operator!=(const const_iterator& other) const { return position_ != other.position_; }

    private:
        const AppendOnlyList* list_;
        uint32_t position_;
    };

    void push_back(const Element& element) { elements_.append() = element; }

    // The index is cut to 32 bits and not checked here; it must be below size().
    const Element& operator[](size_t i) const { return elements_.at(uint32_t(i)); }
    // The list must not be empty, since size() - 1 is then no valid index.
    const Element& back() const { return elements_.at(elements_.size() - 1); }
    size_t size() const { return elements_.size(); }
    bool empty() const { return elements_.size() == 0; }

    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, elements_.size()); }

    bool operator==(const std::vector<Element>& other) const
    {
        // Checked first so that the loop below indexes both lists within their bounds.
        if (other.size() != size())
            return false;
        for (size_t i = 0; i < other.size(); ++i)
            if (!((*this)[i] == other[i]))
                return false;
        return true;
    }

private:
    SegmentedArray<Element, BlockBits> elements_;
};

}
