// The splitter view: two panes side by side or stacked, with a bar between them that the user drags.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <functional>
#include <memory>

namespace qelui::controls {

// The first pane is round(f x (length - bar)) long, f being the split fraction, then comes the bar, then the
// second pane. A drag proposes fractions to the validation function, which answers the one to take.
class UI_SplitterView : public ui::UI_SubView, public DragTarget {
public:
    using SplitValidationFunction = std::function<float(float proposed)>;
    enum SplitDirection : int32_t { kSideBySide = 0, kStacked = 1 };

    explicit UI_SplitterView(int32_t direction = kSideBySide, float fraction = 0.5f, float barSize = 6.0f);
    ~UI_SplitterView() override;

    // 0 side by side, anything else stacked.
    void SetSplitDirection(int32_t direction);
    int32_t GetSplitDirection() const { return direction_; }
    // A fraction from 0 to 1; a value above 1 is a percentage. Not a number is ignored.
    void SetSplitPercentage(float fraction);
    // The fraction.
    float GetSplitPercentage() const { return fraction_; }
    float GetBarSize() const { return barSize_; }
    // A pane replaces the one before it; null removes it.
    void SetTopLeftView(const ui::UI_NodeP& view);
    void SetBottomRightView(const ui::UI_NodeP& view);
    ui::UI_Node* GetTopLeftView() const { return first_.get(); }
    ui::UI_Node* GetBottomRightView() const { return second_.get(); }
    void SetSplitValidationFunction(const std::shared_ptr<SplitValidationFunction>& function) { validate_ = function; }
    qelcore::geom::RectF GetBarRect() const;

    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override { Place(); }
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoCursor(const ui::PointF& point, uint8_t modifiers) override;
    void DragMoved(const ui::MouseEvent& event) override;
    void DragReleased(const ui::MouseEvent& event) override;
    void DragCancelled() override;

private:
    bool Stacked() const { return direction_ != kSideBySide; }
    float Length() const;
    float FirstLength() const;
    void SetPane(ui::UI_NodeP& pane, const ui::UI_NodeP& view);
    void Place();

    ui::UI_NodeP first_;
    ui::UI_NodeP second_;
    std::shared_ptr<SplitValidationFunction> validate_;
    int32_t direction_;
    float fraction_ = 0.5f;
    float barSize_;
    float grab_ = 0;
    float dragStart_ = 0;
    bool dragging_ = false;
};

}
