// Buttons: a painted push button with a value, and the button with a text label.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

namespace qelui::controls {

class UI_Button : public UI_InteractiveControlView {
public:
    UI_Button();
    ~UI_Button() override;

    // 1 on, 0 off; other values are kept as given. A new value is told to the change listeners.
    virtual void SetValue(int32_t value);
    int32_t GetValue() const { return value_; }

    void SetDisplayContainerNever(bool flag) { SetFlag(kContainerNever, flag); }
    bool ShouldDisplayContainerNever() const { return HasFlag(kContainerNever); }
    void SetDisplayContainerAlways(bool flag) { SetFlag(kContainerAlways, flag); }
    bool ShouldDisplayContainerAlways() const { return HasFlag(kContainerAlways); }
    void SetDisplayBorderNever(bool flag) { SetFlag(kBorderNever, flag); }
    bool ShouldDisplayBorderNever() const { return HasFlag(kBorderNever); }
    void SetDisplayBorderAlways(bool flag) { SetFlag(kBorderAlways, flag); }
    bool ShouldDisplayBorderAlways() const { return HasFlag(kBorderAlways); }
    void SetDisplayChromelessNormalState(bool flag) { SetFlag(kChromeless, flag); }
    bool ShouldDisplayChromelessNormalState() const { return HasFlag(kChromeless); }
    void SetInsetUndrawnSpace(bool flag) { SetFlag(kInset, flag); }
    bool ShouldInsetUndrawnSpace() const { return HasFlag(kInset); }
    void SetDrawInnerBevelOutline(bool flag) { SetFlag(kBevel, flag); }
    bool ShouldDrawInnerBevelOutline() const { return HasFlag(kBevel); }
    void SetChangeFocusOnClick(bool flag) { SetFlag(kFocusOnClick, flag); }
    bool GetChangeFocusOnClick() const { return HasFlag(kFocusOnClick); }
    // The change is told at the press instead of the release.
    void SetNotificationOnMouseDown(bool flag) { SetFlag(kNotifyOnDown, flag); }
    bool GetNotificationOnMouseDown() const { return HasFlag(kNotifyOnDown); }
    // A spring-loaded button (the default) is on only while pressed; a click on another toggles its value.
    void SetSpringLoaded(bool flag) { SetFlag(kSpringLoaded, flag); }
    bool IsSpringLoaded() const { return HasFlag(kSpringLoaded); }
    // The default button of its window, the one Enter stands for, has its border in the focus ring's colour; while
    // another push button has the keys, Enter stands for that one and the default button looks as any other. The
    // button that has the keys shows a ring of that colour inside its border, so that the keys show apart from Enter.
    void SetDefaultButton(bool flag) { SetFlag(kDefault, flag); }
    bool IsDefaultButton() const { return HasFlag(kDefault); }
    // Whether Enter presses the button while it has the keys: a spring-loaded one, unlike a check box.
    virtual bool IsPushButton() const { return IsSpringLoaded(); }
    // The push button that has the keys in the node's window, or null.
    static UI_Button* GetFocusedPushButton(const ui::UI_Node& node);
    void SetContentOffset(const qelcore::geom::PointF& offset) { contentOffset_ = offset; UI_Invalidate(); }
    const qelcore::geom::PointF& GetContentOffset() const { return contentOffset_; }
    void SetCornerRadius(float radius) { cornerRadius_ = radius; UI_Invalidate(); }
    float GetCornerRadius() const { return cornerRadius_; }
    void SetStrokeSizes(const std::pair<float, float>& sizes) { strokes_ = sizes; UI_Invalidate(); }
    std::pair<float, float> GetStrokeSizes() const { return strokes_; }

    // Clicks the button as a user would.
    void SimulateClick();
    bool IsPressed() const { return pressed_; }
    // Whether the mouse is over the button; the button hears that the mouse left from the next mouse event.
    bool IsMouseOver() const { return over_; }

    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_FilterMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
    void UI_FocusChanged(bool gained, ui::FocusChangeReason reason) override;

protected:
    // Draws the button's content inside its frame; the base draws nothing.
    virtual void DrawContent(vellam::Vellam& context, const qelcore::geom::RectF& bounds) {}
    // The user clicked: a toggling button takes its other value, any other tells its listeners.
    virtual void Clicked();
    // The pressed state, the mouse-over state or the value changed.
    virtual void StateChanged() {}

private:
    enum Flag : uint16_t {
        kContainerNever = 1, kContainerAlways = 2, kBorderNever = 4, kBorderAlways = 8, kChromeless = 16,
        kInset = 32, kBevel = 64, kFocusOnClick = 128, kNotifyOnDown = 256, kSpringLoaded = 512, kDefault = 1024,
    };
    void SetFlag(Flag flag, bool on);
    bool HasFlag(Flag flag) const { return (flags_ & flag) != 0; }
    void SetPressed(bool pressed);
    void SetOver(bool over);

    int32_t value_ = 0;
    uint16_t flags_ = kFocusOnClick | kSpringLoaded;
    bool pressed_ = false;
    bool over_ = false;
    float cornerRadius_ = 3;
    std::pair<float, float> strokes_{1.0f, 1.0f};
    qelcore::geom::PointF contentOffset_;
};

class UI_TextButton : public UI_Button, public UI_TextControlBase {
public:
    UI_TextButton();
    ~UI_TextButton() override;

    void SetTextIndent(float indent) { indent_ = indent; UI_Invalidate(); }
    float GetTextIndent() const { return indent_; }
    qelcore::geom::RectF GetLabelTextRect() const override;
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;

protected:
    void DrawContent(vellam::Vellam& context, const qelcore::geom::RectF& bounds) override;
    void TextChanged() override { UI_Invalidate(); }

private:
    float indent_ = 0;
};

}
