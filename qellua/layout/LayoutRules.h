// Small rules the solver's passes share: alignment classes, sequential slices, content bounds, guide conversion.
#pragma once

#include "qellua/layout/LayoutTypes.h"

#include <cstdint>
#include <stdexcept>

namespace morvane::rules {

// Lengths are 32-bit: a layout whose lengths or guides leave that range (guides that never settle grow without
// bound) ends its solve with this error instead of wrapping around.
[[noreturn]] inline void ThrowOverflow()
{
    throw std::overflow_error("Layout lengths exceed 32 bits.");
}

inline std::int32_t Plus(std::int32_t a, std::int32_t b)
{
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        ThrowOverflow();
    return sum;
}

inline std::int32_t Minus(std::int32_t a, std::int32_t b)
{
    std::int32_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        ThrowOverflow();
    return difference;
}

inline std::int32_t Times(std::int32_t a, std::int32_t b)
{
    std::int32_t product;
    if (__builtin_mul_overflow(a, b, &product))
        ThrowOverflow();
    return product;
}

inline Alignment AlignmentOf(const LayoutView& view, int slice)
{
    return view.attributes.slices[slice].alignment;
}

// Aligned to the leading side: its leading guides take part.
inline bool UsesLeadingGuides(Alignment a)
{
    return a == Alignment::Leading || a == Alignment::LeadingFill || a == Alignment::TrailingFill;
}

// Aligned to the trailing side: its trailing guides take part.
inline bool UsesTrailingGuides(Alignment a)
{
    return a == Alignment::Trailing || a == Alignment::LeadingFill || a == Alignment::TrailingFill;
}

inline bool IsLeading(Alignment a) { return a == Alignment::Leading || a == Alignment::LeadingFill; }
inline bool IsTrailing(Alignment a) { return a == Alignment::Trailing || a == Alignment::TrailingFill; }

// Takes a share of a container's spare space.
inline bool SharesSpace(Alignment a)
{
    return a == Alignment::Center || a == Alignment::Proportional || a == Alignment::LeadingFill ||
           a == Alignment::TrailingFill;
}

inline bool IsItem(const LayoutView& view) { return view.attributes.placement == Placement::Item; }

// Children follow one another: a row horizontally, a column vertically.
inline bool IsSequential(const LayoutView& view, int slice)
{
    const Placement p = view.attributes.placement;
    return (p == Placement::Row && slice == kHorizontal) || (p == Placement::Column && slice == kVertical);
}

inline bool SkipsGuides(const LayoutView& view, int slice)
{
    return view.attributes.slices[slice].skipGuides;
}

// Where a container's content starts after its leading frame and margin.
inline std::int32_t Lead(const LayoutView& view, int slice)
{
    return Plus(view.attributes.extents.slices[slice].frame.first, view.attributes.slices[slice].margin.first);
}

// How far a container's content ends before its trailing edge.
inline std::int32_t Trail(const LayoutView& view, int slice)
{
    return Plus(view.attributes.extents.slices[slice].frame.second, view.attributes.slices[slice].margin.second);
}

// Guides measured from one edge of a view of the given length, measured from the other and in reverse order.
inline Guides FlipGuides(const Guides& guides, std::int32_t length)
{
    Guides flipped(guides.size());
    for (std::size_t i = 0; i < guides.size(); ++i)
        flipped[guides.size() - 1 - i] = Minus(length, guides[i]);
    return flipped;
}

} // namespace morvane::rules
