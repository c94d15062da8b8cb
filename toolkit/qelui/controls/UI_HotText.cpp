// Hot text: the underlined text in the link colour, and the hot-text button's clicks.
#include "toolkit/qelui/controls/UI_HotText.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

// Draws a label as an underlined link and turns presses on the button variant into change
// messages. Measuring and drawing share the same font and the same margin of 2 units on each side,
// so a control given its recommended size shows its whole text. A click on the button runs as
// begin, plain change, finish; a release outside the button replaces the last two with a cancel.
UI_HotText::UI_HotText() = default;

UI_HotText::~UI_HotText() = default;

void UI_HotText::SetText(const std::u16string& text, bool redraw)
{
    if (text == GetLabelText())
        return;
    UI_TextControlBase::SetLabelText(text);
    if (redraw)
        UI_Invalidate();
}

void UI_HotText::SetAlignment(int32_t alignment)
{
    alignment_ = alignment;
    UI_Invalidate();
}

ui::PointF UI_HotText::UI_GetRecommendedSize(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    // Without a supplier there is no font to measure with, so the base class decides the size.
    if (!supplier)
        return UI_InteractiveControlView::UI_GetRecommendedSize(context);
    const vellam::FontP font = supplier->NewFont(ui::GetFontName(GetFontSizeId()), 0, GetFontSize());
    // The 4 is the 2-unit margin on both sides. A text 30.2 wide asks for 31 + 4 = 35, and UI_Draw
    // then has 35 - 4 = 31 for it, enough to avoid truncation.
    return {std::ceil(font->MeasureString(GetText())) + 4, std::ceil(font->GetAscent() + font->GetDescent()) + 4};
}

void UI_HotText::UI_Draw(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    const std::u16string text = GetText();
    if (supplier && surface && !text.empty()) {
        const RectF bounds = UI_GetLocalRectF();
        const vellam::FontP font = supplier->NewFont(ui::GetFontName(GetFontSizeId()), 0, GetFontSize());
        const vellam::ColorRGBA colour =
            ui::GetColor(UI_IsEnabledInTree() ? ui::kColor_LinkText : ui::kColor_StaticTextDisableText);
        // The text gets at most the width inside the margins, and never a negative one when the
        // control is narrower than 4.
        const float width = std::min(font->MeasureString(text), std::max(bounds.width - 4, 0.0f));
        float left = 2;
        // With bounds 100 wide and text 40 wide, left is 2, centred is 30 and right is 58.
        if (alignment_ == 1)
            left = std::floor((bounds.width - width) / 2);
        else if (alignment_ == 2)
            left = bounds.width - 2 - width;
        // Centres the span from ascent to descent: height 20, ascent 11 and descent 3 give a
        // baseline of 14, with the text between 3 and 17.
        const float baseline = std::floor((bounds.height + font->GetAscent() - font->GetDescent()) / 2);
        surface->DrawString(*supplier->NewBrush(colour), *font, text, ui::PointF(left, baseline),
                            vellam::kTextAlignment_Left, GetTextTruncation(), width);
        // A dotted underline marks the text as something to drag or click.
        const vellam::PenP pen = supplier->NewPen(colour, 1);
        const float dashes[] = {1, 2};
        pen->SetDashPattern(dashes, 2);
        const vellam::PathP path = supplier->NewPath();
        // The baseline is a whole number, so the extra half centres the 1-unit line within one
        // row: baseline 14 puts it at 16.5, covering 16 to 17.
        path->MoveTo(ui::PointF(left, baseline + 2.5f));
        path->LineTo(ui::PointF(left + width, baseline + 2.5f));
        surface->StrokePath(*path, *pen);
    }
    if (UI_HasKeyboardFocus() && !GetSuppressFocusDrawing())
        look::FocusFrame(context, UI_GetLocalRectF());
    UI_InteractiveControlView::UI_Draw(context);
}

UI_HotTextButton::UI_HotTextButton() = default;

UI_HotTextButton::~UI_HotTextButton() = default;

bool UI_HotTextButton::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_HotText::UI_DoMouseEvent(target, event))
        return true;
    // Members are read after listeners have run, and a listener may delete the control, so the
    // hold spans the rest of the handler.
    const HoldWhileCalling held(this);
    if (event.GetAction() == ui::kMouseAction_Down && event.GetButton() == ui::kMouseButton_Left) {
        BeginInteractiveChange();
        return true;
    }
    // A release counts only if the press began here; otherwise it is left for others to handle.
    if (event.GetAction() != ui::kMouseAction_Up || !IsChangingInteractively())
        return false;
    if (!UI_GetLocalRectF().Contains(event.GetPosition())) {
        CancelInteractiveChange();
        return true;
    }
    SendControlValueChangeMessage();
    // A change listener may have finished or cancelled the change already; a second ending would
    // then be sent without this check.
    if (IsChangingInteractively())
        FinishInteractiveChange();
    return true;
}

bool UI_HotTextButton::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (UI_HotText::UI_DoKeyboardEvent(target, event))
        return true;
    if (target != this || event.GetAction() != ui::kKeyboardAction_Down || !event.IsKey(ui::kKey_Space) ||
        event.GetModKey() != ui::kModKey_None)
        return false;
    // Space performs the whole click on the key's press, so there is no later release to wait for
    // and no way to cancel.
    const HoldWhileCalling held(this);
    BeginInteractiveChange();
    SendControlValueChangeMessage();
    if (IsChangingInteractively())
        FinishInteractiveChange();
    return true;
}

}
