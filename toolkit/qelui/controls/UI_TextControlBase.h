// The text part of a control: label, font, alignment, truncation and colour.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

#include <string>

namespace qelui::controls {

class UI_TextControlBase {
public:
    virtual ~UI_TextControlBase();

    virtual void SetLabelText(const std::u16string& text);
    virtual std::u16string GetLabelText() const { return label_; }
    // A theme font: 0 large, 1 small, 2 title.
    virtual void SetFontSizeId(int32_t id);
    int32_t GetFontSizeId() const { return fontSizeId_; }
    virtual void SetCustomFontSize(float size);
    // The theme font's size, or the custom one.
    float GetFontSize() const;
    virtual void SetTextAlignment(vellam::TextAlignment alignment);
    vellam::TextAlignment GetTextAlignment() const { return alignment_; }
    virtual void SetTextTruncation(vellam::TextTruncation truncation);
    vellam::TextTruncation GetTextTruncation() const { return truncation_; }
    virtual void SetFontStyleName(const std::u16string& name);
    virtual std::u16string GetFontStyleName() const { return styleName_; }
    void SetCustomTextColor(const vellam::ColorRGBA& colour, bool redraw);
    vellam::ColorRGBA GetTextColor(bool enabled) const;
    // Where the label is drawn, in the control's coordinates.
    virtual qelcore::geom::RectF GetLabelTextRect() const = 0;
    // How far below the control's top the baseline of its text's first line lies when the control is that high;
    // the base's is that of a label drawn vertically centred in the whole height.
    virtual float GetTextBaseline(vellam::SupplierInterface& supplier, float height) const;

protected:
    // The label's look changed: the control redraws.
    virtual void TextChanged() = 0;
    // Draws the label in the rectangle, vertically centred.
    void DrawLabel(vellam::Vellam& context, const qelcore::geom::RectF& rect, bool enabled) const;
    // The font the label is drawn in.
    vellam::FontP LabelFont(vellam::SupplierInterface& supplier) const;

private:
    std::u16string label_;
    std::u16string styleName_;
    int32_t fontSizeId_ = 0;
    float customSize_ = 0;
    vellam::TextAlignment alignment_ = vellam::kTextAlignment_Left;
    vellam::TextTruncation truncation_ = vellam::kTextTruncation_EndEllipsis;
    vellam::ColorRGBA customColour_;
    bool hasCustomColour_ = false;
};

}
