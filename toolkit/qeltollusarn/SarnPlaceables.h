// The views of a built dialog as the layout solver sees them: controls measured with the toolkit's fonts, and the
// dialog window, which takes the size solved for the whole about its centre.
#pragma once

#include "qellua/layout/Placeable.h"
#include "toolkit/qeltollusarn/SarnDescription.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <optional>

namespace qelui::ui {
class UI_Dialog;
}

namespace qeltollusarn {

class ControlPlaceable : public morvane::poly_placeable_interface {
public:
    // given: the extents the description wrote; a length of 0 there is measured, no guides there are the kind's.
    ControlPlaceable(qelui::ui::UI_NodeP node, ViewKind kind, const morvane::Extents& given)
        : node_(std::move(node)), kind_(kind), given_(given)
    {
    }

    void MeasureExtents(morvane::Extents& extents) override;
    void ApplyPlacement(const morvane::SlicePlacement& horizontal, const morvane::SlicePlacement& vertical) override;

private:
    qelui::ui::PointF Measure() const;
    // Where the text's baseline lies in the control at that height; none for a control without text.
    std::optional<std::int32_t> Baseline(std::int32_t height) const;

    qelui::ui::UI_NodeP node_;
    ViewKind kind_;
    morvane::Extents given_;
};

// Room of the size the description gives, and nothing in it.
class SpacerPlaceable : public morvane::poly_placeable_interface {
public:
    explicit SpacerPlaceable(const morvane::Extents& given) : given_(given) {}

    void MeasureExtents(morvane::Extents& extents) override { extents = given_; }
    void ApplyPlacement(const morvane::SlicePlacement&, const morvane::SlicePlacement&) override {}

private:
    morvane::Extents given_;
};

class WindowPlaceable : public morvane::poly_placeable_interface {
public:
    explicit WindowPlaceable(qelui::ui::UI_Dialog& dialog) : dialog_(dialog) {}

    void MeasureExtents(morvane::Extents&) override {}
    void ApplyPlacement(const morvane::SlicePlacement& horizontal, const morvane::SlicePlacement& vertical) override;

private:
    qelui::ui::UI_Dialog& dialog_;
};

}
