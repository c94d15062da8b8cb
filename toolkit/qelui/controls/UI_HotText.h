// Hot text: a control shown as text that reacts to the mouse, and the hot-text button, clicked like a link.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

namespace qelui::controls {

// Shows its text in the theme's link colour (its disabled text colour when disabled), underlined, placed by its
// control alignment (0 left, 1 centred, 2 right) and centred vertically.
class UI_HotText : public UI_InteractiveControlView, public UI_TextControlBase {
public:
    ~UI_HotText() override;

    void SetText(const std::u16string& text, bool redraw = true);
    std::u16string GetText() const { return GetLabelText(); }
    void SetAlignment(int32_t alignment);
    int32_t GetAlignment() const { return alignment_; }

    qelcore::geom::RectF GetLabelTextRect() const override { return UI_GetLocalRectF(); }
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;
    void UI_Draw(vellam::Vellam& context) override;

protected:
    UI_HotText();
    void TextChanged() override { UI_Invalidate(); }

private:
    int32_t alignment_ = 0;
};

// A click (press and release over it, or Space) tells its change listeners, between a begin and a finish.
class UI_HotTextButton : public UI_HotText {
public:
    UI_HotTextButton();
    ~UI_HotTextButton() override;

    using UI_HotText::SetText;
    void SetText(const char16_t* text) { SetText(std::u16string(text ? text : u"")); }

    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
};

}
