// Buttons with a mark and a label: the checkbox, the radio button and its group, and the disclosure triangle.
#pragma once

#include "toolkit/qelui/controls/UI_Button.h"

namespace qelui::controls {

// A button whose label follows a mark of the given size at its left, vertically centred.
class MarkedButton : public UI_Button, public UI_TextControlBase {
public:
    ~MarkedButton() override;

    qelcore::geom::RectF GetLabelTextRect() const override;
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;
    void UI_Draw(vellam::Vellam& context) override;

protected:
    explicit MarkedButton(float markSize) : markSize_(markSize) {}
    qelcore::geom::RectF MarkRect() const;
    // Draws the mark in its rectangle.
    virtual void DrawMark(vellam::Vellam& context, const qelcore::geom::RectF& rect) = 0;
    void TextChanged() override { UI_Invalidate(); }

private:
    float markSize_;
};

// Value 0 clear, 1 checked, 2 mixed; a click checks a clear or mixed box and clears a checked one.
class UI_Checkbox : public MarkedButton {
public:
    static constexpr float kCheckSize = 14;

    UI_Checkbox();
    ~UI_Checkbox() override;

    bool IsChecked() const { return GetValue() == 1; }
    void SetChecked(bool checked) { SetValue(checked ? 1 : 0); }

protected:
    void DrawMark(vellam::Vellam& context, const qelcore::geom::RectF& rect) override;
};

// Value 1 on, 0 off; a click turns it on. Inside a radio group, turning one on turns the others off.
class UI_RadioButton : public MarkedButton {
public:
    UI_RadioButton();
    ~UI_RadioButton() override;

    void SetValue(int32_t value) override;

protected:
    void Clicked() override { SetValue(1); }
    void DrawMark(vellam::Vellam& context, const qelcore::geom::RectF& rect) override;
};

// Holds radio buttons among its children; its value is the position of the one that is on among them.
class UI_RadioGroup : public UI_ControlView {
public:
    UI_RadioGroup();
    ~UI_RadioGroup() override;

    // Null when none is on.
    UI_RadioButton* GetSelectedRadioButton() const;
    // -1 when none is on.
    int32_t GetValue() const;
    // Turns on the radio button at the position; a position that names none changes nothing.
    void SetValue(int32_t index);
    int32_t CountRadioButtons() const;
    UI_RadioButton* GetRadioButton(int32_t index) const;

    // A radio button of the group changed its value.
    void RadioButtonChanged(UI_RadioButton* radio);

private:
    int32_t told_ = -1;
};

// Points right when closed (0) and down when open (1); a click opens or closes it.
class UI_DisclosureTriangleButton : public UI_TextButton {
public:
    UI_DisclosureTriangleButton();
    ~UI_DisclosureTriangleButton() override;

    // Kept for callers; the triangle turns at once.
    void SetTwirlDuration(double seconds) { twirl_ = seconds; }
    double GetTwirlDuration() const { return twirl_; }
    qelcore::geom::RectF GetLabelTextRect() const override;
    void UI_Draw(vellam::Vellam& context) override;

private:
    double twirl_ = 0;
};

}
