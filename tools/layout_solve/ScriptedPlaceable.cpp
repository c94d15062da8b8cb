// The placeables of layout-solve: views that report the extents a script gave them and print what they receive.
#include "tools/layout_solve/ScriptedPlaceable.h"

namespace layoutsolve {

template <class Interface>
void ScriptedPlaceableBase<Interface>::ApplyPlacement(const morvane::SlicePlacement& horizontal,
                                                      const morvane::SlicePlacement& vertical)
{
    out_ << "apply " << id_ << ' ' << horizontal.position << ' ' << vertical.position << ' ' << horizontal.length
         << ' ' << vertical.length << ' ' << horizontal.overhang.first << ' ' << horizontal.overhang.second << ' '
         << vertical.overhang.first << ' ' << vertical.overhang.second << '\n';
    PrintGuides("hguides", horizontal.guides);
    PrintGuides("vguides", vertical.guides);
}

template <class Interface>
void ScriptedPlaceableBase<Interface>::PrintGuides(const char* label, const morvane::Guides& guides)
{
    if (guides.empty())
        return;
    out_ << label << ' ' << id_;
    for (const std::int32_t guide : guides)
        out_ << ' ' << guide;
    out_ << '\n';
}

template class ScriptedPlaceableBase<morvane::poly_placeable_interface>;
template class ScriptedPlaceableBase<morvane::poly_placeable_twopass_interface>;

void WrappingPlaceable::MeasureVertical(morvane::Extents& extents, const morvane::SlicePlacement& horizontal)
{
    const std::int64_t width = horizontal.length;
    const std::int64_t area = area_;
    // Ceiling division of integers of any sign; a width of 0 (or less) gives the whole area on one line.
    std::int64_t height = area;
    if (width > 0)
        height = area / width + ((area % width) > 0 ? 1 : 0);
    extents.slices[morvane::kVertical].length = static_cast<std::int32_t>(height);
}

} // namespace layoutsolve
