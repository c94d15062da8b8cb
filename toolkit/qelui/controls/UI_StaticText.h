// Static text: a value shown on one line or broken into lines, placed by its alignments.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

namespace qelui::controls {

// Where a control's content sits in both directions.
enum ControlAlignment : int32_t {
    kControlAlignment_TopLeft = 0,
    kControlAlignment_Center = 1,
    kControlAlignment_BottomRight = 2,
    kControlAlignment_Default = 0,
};

// Its value is its text. A multi-line text breaks between words to fit its width, and at line breaks.
class UI_StaticText : public UI_ControlView, public UI_TextControlBase {
public:
    UI_StaticText();
    ~UI_StaticText() override;

    void SetValue(const std::u16string& text);
    std::u16string GetValue() const { return GetLabelText(); }
    void SetLabelText(const std::u16string& text) override { SetValue(text); }
    // Top left aligns the text by its text alignment; centre and bottom right place it in both directions.
    void SetAlignment(int32_t alignment);
    int32_t GetAlignment() const { return alignment_; }
    void SetIsMultiline(bool multiline);
    bool GetIsMultiline() const { return multiline_; }
    // The lines the text takes at the width.
    std::vector<std::u16string> LinesAt(float width) const;

    qelcore::geom::RectF GetLabelTextRect() const override { return UI_GetLocalRectF(); }
    float GetTextBaseline(vellam::SupplierInterface& supplier, float height) const override;
    // One line's size, or for a multi-line text the height of its lines at the present width.
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;
    void UI_Draw(vellam::Vellam& context) override;

protected:
    void TextChanged() override { UI_Invalidate(); }

private:
    // Where the first of the lines starts when the control is that high.
    float FirstLineTop(float height, float linesHeight) const;

    int32_t alignment_ = kControlAlignment_TopLeft;
    bool multiline_ = false;
};

}
