// The scroll view: a content view seen through a clipped viewport, scrolled by its scroll bars and the wheel.
#pragma once

#include "toolkit/qelui/controls/UI_ScrollBar.h"
#include "toolkit/qelui/ui/UI_SubView.h"

namespace qelui::controls {

// The content view's own coordinates are the content coordinates; the content rectangle is the part of them that
// can be scrolled into view, and the scroll position is the content point at the viewport's top left. Its value is
// the part of the content in view.
class UI_ScrollView : public UI_InteractiveControlView {
public:
    enum Flags : uint32_t {
        kScrollX = 2,
        kScrollY = 4,
        kNoIncDecButtons = 8,
        // Scroll bars only where the content exceeds the view.
        kScrollBarsWhenNeeded = 0x200,
    };

    // Without kScrollX or kScrollY both axes scroll. Without a content view an empty sub view is made; the content
    // rectangle starts as the content view's size.
    explicit UI_ScrollView(uint32_t flags = kScrollBarsWhenNeeded,
                           const boost::intrusive_ptr<ui::UI_SubView>& content = nullptr);
    ~UI_ScrollView() override;

    ui::UI_SubView* GetContentView() const { return content_.get(); }
    qelcore::geom::RectF GetContentRectF() const { return contentRect_; }
    void SetContentRectF(const qelcore::geom::RectF& rect);
    // The part of the scroll view that shows content, in its own coordinates.
    qelcore::geom::RectF GetViewableRectF() const;
    // The part of the content in view, in content coordinates.
    qelcore::geom::RectF GetViewedContentRectF() const;
    ui::PointF GetScrollPosition() const { return scroll_; }
    // Kept within the content rectangle.
    void ScrollTo(const ui::PointF& position);
    // With the flag, scrolls only as far as brings the rectangle into view (its top left first); without, puts its
    // top left at the view's.
    void ScrollIntoView(const qelcore::geom::RectF& rect, bool minimal = true);
    // Kept for callers; the content is drawn at its own size.
    ui::PointF GetScale() const { return scale_; }
    void SetScale(const ui::PointF& scale) { scale_ = scale; }
    UI_ScrollBar* GetScrollBarX() const { return barX_.get(); }
    UI_ScrollBar* GetScrollBarY() const { return barY_.get(); }
    float GetScrollBarSize() const { return barSize_; }
    void SetScrollBarSize(float size);
    // Lays the viewport and the scroll bars out again for the content rectangle and the view's size.
    void Update();

    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override {}
    void UI_SizeChanged(const ui::RectF& bounds) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;

private:
    void Listen(UI_ScrollBar& bar);
    void BarChanged();
    void Place();
    // Tells the change when the part in view is no longer the one told last.
    void TellIfMoved();

    boost::intrusive_ptr<ui::UI_SubView> viewport_;
    boost::intrusive_ptr<ui::UI_SubView> content_;
    boost::intrusive_ptr<UI_ScrollBar> barX_;
    boost::intrusive_ptr<UI_ScrollBar> barY_;
    qelcore::geom::RectF contentRect_;
    qelcore::geom::RectF told_;
    ui::PointF scroll_;
    ui::PointF scale_{1, 1};
    float barSize_;
    uint32_t flags_;
    bool placing_ = false;
};

}
