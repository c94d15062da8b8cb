// The placeables of layout-solve: views that report the extents a script gave them and print what they receive.
#pragma once

#include "qellua/layout/Placeable.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace layoutsolve {

template <class Interface>
class ScriptedPlaceableBase : public Interface {
public:
    ScriptedPlaceableBase(std::string id, morvane::Extents extents, std::ostream& out)
        : id_(std::move(id)), extents_(std::move(extents)), out_(out)
    {
    }

    void MeasureExtents(morvane::Extents& extents) override { extents = extents_; }
    void ApplyPlacement(const morvane::SlicePlacement& horizontal, const morvane::SlicePlacement& vertical) override;

private:
    void PrintGuides(const char* label, const morvane::Guides& guides);

    std::string id_;
    morvane::Extents extents_;
    std::ostream& out_;
};

using ScriptedPlaceable = ScriptedPlaceableBase<morvane::poly_placeable_interface>;

// A view whose height follows its width, as wrapped text does: ceil(area / width), the whole area at width 0.
class WrappingPlaceable : public ScriptedPlaceableBase<morvane::poly_placeable_twopass_interface> {
public:
    WrappingPlaceable(std::string id, morvane::Extents extents, std::int32_t area, std::ostream& out)
        : ScriptedPlaceableBase(std::move(id), std::move(extents), out), area_(area)
    {
    }

    void MeasureVertical(morvane::Extents& extents, const morvane::SlicePlacement& horizontal) override;

private:
    std::int32_t area_;
};

} // namespace layoutsolve
