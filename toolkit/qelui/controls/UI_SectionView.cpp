// Section views: the header's look and click, and the height kept while closed.
#include "toolkit/qelui/controls/UI_SectionView.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Draws a clickable header above a content view and keeps the view at the header's height while
// closed. UI_SetLocalRectF records the height to use when open in openHeight_, and SetOpened reads
// it back. A left press in the header sets pressed_, and a release there toggles through
// SetOpened. That switches the content, resizes the view, has a parent arrangement lay out again,
// and calls the registered functions last.
constexpr float kTriangleSize = 12;
constexpr float kLabelLeft = 22;

}

UI_SectionView::UI_SectionView(const std::u16string& label, bool opened)
    : content_(new ui::UI_SubView), label_(label), opened_(opened)
{
    content_->UI_Show(opened);
    ChildPushBack(content_);
}

UI_SectionView::~UI_SectionView() = default;

RectF UI_SectionView::HeaderRect() const { return RectF(0, 0, UI_GetLocalRectF().width, headerHeight_); }

void UI_SectionView::Place()
{
    const RectF bounds = UI_GetLocalRectF();
    // A view lower than its header gives the content a height of 0, not a negative one.
    content_->UI_SetLocalRectF(RectF(0, headerHeight_, bounds.width, std::max(bounds.height - headerHeight_, 0.0f)));
    if (customLabel_)
        customLabel_->UI_SetLocalRectF(RectF(kLabelLeft, 0, std::max(bounds.width - kLabelLeft, 0.0f), headerHeight_));
}

void UI_SectionView::UI_SetLocalRectF(const ui::RectF& frame)
{
    // A height asked for while closed is the one to take when opened; the header's own height is the closed one.
    if (opened_ || frame.height != headerHeight_)
        openHeight_ = frame.height;
    // With a header of 20, a closed section given a height of 200 remembers the 200 but stays 20
    // high; position and width are taken at once.
    ui::UI_SubView::UI_SetLocalRectF(opened_ ? frame : RectF(frame.left, frame.top, frame.width, headerHeight_));
}

void UI_SectionView::UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) { Place(); }

void UI_SectionView::SetLabel(const std::u16string& label)
{
    label_ = label;
    UI_Invalidate();
}

void UI_SectionView::SetHeaderHeight(float height)
{
    // Written as a negation so that not a number is turned away along with negative heights.
    if (!(height >= 0))
        return;
    headerHeight_ = height;
    if (!opened_)
        UI_SetLocalRectF(UI_GetLocalRectF(true));
    Place();
    UI_Invalidate();
}

void UI_SectionView::SetShowCustomLabelView(bool show)
{
    // The custom label view is made when first shown. Hiding keeps it, so its contents are still
    // there at the next showing.
    if (!customLabel_ && !show)
        return;
    if (!customLabel_) {
        customLabel_ = new ui::UI_SubView;
        ChildPushBack(customLabel_);
        Place();
    }
    customLabel_->UI_Show(show);
    UI_Invalidate();
}

void UI_SectionView::AddOpenedStateChangedCallback(const std::shared_ptr<OpenedStateChangedFunction>& function)
{
    // Null pointers are kept out here, which lets SetOpened dereference the entries and test just
    // for an empty function.
    if (function)
        openedChanged_.push_back(function);
}

void UI_SectionView::SetOpened(bool opened)
{
    if (opened == opened_)
        return;
    const HoldWhileCalling held(this);
    const RectF frame = UI_GetLocalRectF(true);
    opened_ = opened;
    content_->UI_Show(opened);
    // Goes to the base class, past the override that records heights, so openHeight_ is read here
    // and not rewritten.
    ui::UI_SubView::UI_SetLocalRectF(RectF(frame.left, frame.top, frame.width, opened ? openHeight_ : headerHeight_));
    Place();
    UI_Invalidate();
    if (auto* arrangement = dynamic_cast<ui::UI_ArrangementView*>(UI_GetParentNode())) {
        const ui::UI_NodeP parent = arrangement;
        const RectF bounds = arrangement->UI_GetLocalRectF();
        // Old and new size are the same because the arrangement itself has not changed; the call
        // is there to move its children to fit the section's new height.
        arrangement->UI_LayoutChildren(ui::PointF(bounds.width, bounds.height), ui::PointF(bounds.width, bounds.height));
    }
    // By now the state and layout are complete; turning callbacks off skips the functions alone.
    if (!ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return;
    // Copies: a function may add another, or drop the section.
    const std::vector<std::shared_ptr<OpenedStateChangedFunction>> functions = openedChanged_;
    for (const auto& function : functions) {
        if (*function)
            (*function)(this);
    }
}

bool UI_SectionView::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (ui::UI_SubView::UI_DoMouseEvent(target, event))
        return true;
    const bool inHeader = HeaderRect().Contains(event.GetPosition());
    if (event.GetAction() == ui::kMouseAction_Down && event.GetButton() == ui::kMouseButton_Left && inHeader) {
        pressed_ = true;
        UI_Invalidate();
        return true;
    }
    if (event.GetAction() != ui::kMouseAction_Up || !pressed_)
        return false;
    // Cleared before SetOpened runs the registered functions, so they find the press already over.
    pressed_ = false;
    UI_Invalidate();
    // A release outside the header ends the press without toggling, yet the event still counts as
    // handled.
    if (inHeader)
        SetOpened(!opened_);
    return true;
}

void UI_SectionView::UI_Draw(vellam::Vellam& context)
{
    const RectF header = HeaderRect();
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    state.pressed = pressed_;
    look::HeaderSection(context, header, state);
    // Rounded down to a whole pixel: a header of 21 puts the triangle at 4, not 4.5.
    const float top = std::floor((header.height - kTriangleSize) / 2);
    look::Disclosure(context, RectF(5, top, kTriangleSize, kTriangleSize), opened_, state);
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (supplier && context.GetSurface() && !label_.empty() && !IsCustomLabelViewShown()) {
        const vellam::FontP font = supplier->NewFont(ui::GetFontName(ui::kFont_MainSmall), 0,
                                                     ui::GetFontSize(ui::kFont_MainSmall));
        const vellam::BrushP brush = supplier->NewBrush(look::TextColor(false, state.enabled));
        // Centres the text's height in the header: a header of 24 with ascent 11 and descent 3
        // gives a baseline of 16, so the text covers 5 to 19 with 5 pixels free above and below.
        const float baseline = (header.height + font->GetAscent() - font->GetDescent()) / 2;
        context.GetSurface()->DrawString(*brush, *font, label_, ui::PointF(kLabelLeft, baseline),
                                         vellam::kTextAlignment_Left, vellam::kTextTruncation_EndEllipsis,
                                         std::max(header.width - kLabelLeft, 0.0f));
    }
    ui::UI_SubView::UI_Draw(context);
}

}
