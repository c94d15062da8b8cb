// The records of the layout solver: what views report, how they are arranged and what they are given.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace morvane {

using Guides = std::vector<std::int32_t>;
using LengthPair = std::pair<std::int32_t, std::int32_t>; // before, after

// The two directions a layout is solved in.
enum Slice : int { kHorizontal = 0, kVertical = 1 };

enum class Alignment : std::int32_t {
    Leading = 0,
    Trailing = 1,
    Center = 2,
    Proportional = 3,
    LeadingFill = 4,
    TrailingFill = 5,
    Inherit = 6,
};

// Every value past Row arranges its children as a stack.
enum class Placement : std::int32_t { Item = 0, Column = 1, Row = 2, Stack = 3 };

// What a placeable reports about itself in one slice.
struct SliceExtents {
    std::int32_t length = 0;
    LengthPair overhang{0, 0};
    LengthPair frame{0, 0};
    LengthPair inset{0, 0};
    Guides guides; // from the view's leading edge
};

struct Extents {
    SliceExtents slices[2];
};

struct SliceAttributes {
    Alignment alignment = Alignment::Leading;
    bool skipGuides = false;
    bool balance = false;
    LengthPair margin{0, 0};
    Alignment childAlignment = Alignment::Leading;
};

struct LayoutAttributes {
    Extents extents;
    std::int32_t indent = 0;
    bool ownCoordinates = false;
    std::vector<std::int32_t> spacing; // before each child in a sequential slice
    SliceAttributes slices[2];
    Placement placement = Placement::Item;
};

// The solver's result for one slice.
struct SlicePlacement {
    std::int32_t length = 0;
    std::int32_t position = 0;
    LengthPair overhang{0, 0};
    Guides guides; // from the leading edge
};

struct GuideLists {
    Guides leading;  // distances from the leading edge
    Guides trailing; // distances from the trailing edge, in reverse order of the guides they come from
};

class poly_placeable_interface;

// One node's record in the layout tree.
struct LayoutView {
    poly_placeable_interface* placeable = nullptr; // not owned
    bool visible = true;
    LayoutAttributes attributes;
    SlicePlacement placement[2];
    std::int32_t spacingBefore = 0;
    std::int32_t measuredLength[2] = {0, 0};
    std::int32_t requiredLength[2] = {0, 0};
    GuideLists guideLists[2];
};

} // namespace morvane
