// The text part of controls.
#include "toolkit/qelui/controls/UI_TextControlBase.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

namespace qelui::controls {

namespace {

// Keeps a control's label and its text look, and draws the label with a font and brush made for
// each draw. A setter stores its value and calls TextChanged, the control's own redraw hook; a
// colour set without redraw skips that call and shows at the next draw. DrawLabel and
// GetTextBaseline share one font lookup and one formula, so the two agree for a rectangle of the
// given height.
float centredBaseline(const vellam::FontInterface& font, float height)
{
    // Puts equal space above the ascent and below the descent: height 22, ascent 11 and descent 3
    // give 15, so the text spans 4 to 18 with 4 free on both sides.
    return (height + font.GetAscent() - font.GetDescent()) / 2;
}

}

UI_TextControlBase::~UI_TextControlBase() = default;

void UI_TextControlBase::SetLabelText(const std::u16string& text)
{
    label_ = text;
    TextChanged();
}

void UI_TextControlBase::SetFontSizeId(int32_t id)
{
    fontSizeId_ = id;
    TextChanged();
}

void UI_TextControlBase::SetCustomFontSize(float size)
{
    // Zero stands for no custom size, so a zero or negative size brings the theme font's size
    // back.
    customSize_ = size > 0 ? size : 0;
    TextChanged();
}

float UI_TextControlBase::GetFontSize() const { return customSize_ > 0 ? customSize_ : ui::GetFontSize(fontSizeId_); }

void UI_TextControlBase::SetTextAlignment(vellam::TextAlignment alignment)
{
    alignment_ = alignment;
    TextChanged();
}

void UI_TextControlBase::SetTextTruncation(vellam::TextTruncation truncation)
{
    truncation_ = truncation;
    TextChanged();
}

void UI_TextControlBase::SetFontStyleName(const std::u16string& name)
{
    styleName_ = name;
    TextChanged();
}

void UI_TextControlBase::SetCustomTextColor(const vellam::ColorRGBA& colour, bool redraw)
{
    customColour_ = colour;
    hasCustomColour_ = true;
    if (redraw)
        TextChanged();
}

vellam::ColorRGBA UI_TextControlBase::GetTextColor(bool enabled) const
{
    // A disabled control ignores the custom colour, so that it still looks disabled.
    if (hasCustomColour_ && enabled)
        return customColour_;
    return ui::GetColor(enabled ? ui::kColor_StaticTextNormalText : ui::kColor_StaticTextDisableText);
}

void UI_TextControlBase::DrawLabel(vellam::Vellam& context, const qelcore::geom::RectF& rect, bool enabled) const
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!supplier || !surface || label_.empty())
        return;
    const vellam::FontP font = LabelFont(*supplier);
    const vellam::BrushP brush = supplier->NewBrush(GetTextColor(enabled));
    const float baseline = rect.top + centredBaseline(*font, rect.height);
    surface->DrawString(*brush, *font, label_, qelcore::geom::PointF(rect.left, baseline), alignment_, truncation_,
                        rect.width);
}

vellam::FontP UI_TextControlBase::LabelFont(vellam::SupplierInterface& supplier) const
{
    // A custom size changes only the size; the font name still comes from the theme id.
    return supplier.NewFont(ui::GetFontName(fontSizeId_), 0, GetFontSize());
}

float UI_TextControlBase::GetTextBaseline(vellam::SupplierInterface& supplier, float height) const
{
    return centredBaseline(*LabelFont(supplier), height);
}

}
