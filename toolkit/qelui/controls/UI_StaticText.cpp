// Static texts: lines broken to the width and placed by the alignments.
#include "toolkit/qelui/controls/UI_StaticText.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Breaks one paragraph between words to fit the width; a word wider than the width takes a line of its own.
void breakParagraph(const vellam::FontInterface& font, const std::u16string& text, float width,
                    std::vector<std::u16string>& lines)
{
    // Fills one line per outer pass, word by word, with fitted marking the end of the last stretch
    // accepted. With room for seven equal characters, "aaa bbb ccc" accepts up to 3, then up to 7,
    // refuses 11 and gives "aaa bbb"; the next line starts at 8.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        size_t fitted = std::u16string::npos;
        while (end < text.size()) {
            // Searching from end + 1 steps over the space where the last stretch ended, so next
            // moves forward each time.
            size_t next = text.find(u' ', end + 1);
            if (next == std::u16string::npos)
                next = text.size();
            // The first word is accepted whatever its width, because fitted is still unset; this
            // is what makes start advance and the outer loop end.
            if (font.MeasureString(text.substr(start, next - start)) > width && fitted != std::u16string::npos)
                break;
            fitted = next;
            end = next;
        }
        lines.push_back(text.substr(start, fitted - start));
        start = fitted;
        // The spaces at a break are dropped, so the next line does not begin with them.
        while (start < text.size() && text[start] == u' ')
            ++start;
    }
}

}

UI_StaticText::UI_StaticText() { UI_SetWantsKeyboardFocus(false); }

UI_StaticText::~UI_StaticText() = default;

void UI_StaticText::SetValue(const std::u16string& text)
{
    if (text == GetLabelText())
        return;
    const HoldWhileCalling held(this);
    // The base is named because this class's own SetLabelText calls SetValue, and the two would
    // call each other without end.
    UI_TextControlBase::SetLabelText(text);
    TellValueChanged();
}

void UI_StaticText::SetAlignment(int32_t alignment)
{
    alignment_ = alignment;
    UI_Invalidate();
}

void UI_StaticText::SetIsMultiline(bool multiline)
{
    multiline_ = multiline;
    UI_Invalidate();
}

float UI_StaticText::FirstLineTop(float height, float linesHeight) const
{
    // A height of 50 with lines of 30 starts at 10. Lines higher than the control give a negative
    // top: centred text then overflows at both ends, bottom right text only above.
    if (alignment_ == kControlAlignment_Center)
        return std::floor((height - linesHeight) / 2);
    return alignment_ == kControlAlignment_BottomRight ? height - linesHeight : 0;
}

float UI_StaticText::GetTextBaseline(vellam::SupplierInterface& supplier, float height) const
{
    const vellam::FontP font = LabelFont(supplier);
    // The line height is rounded up exactly as in UI_Draw, so that the baseline reported matches
    // the one drawn.
    const float lineHeight = std::ceil(font->GetAscent() + font->GetDescent());
    return FirstLineTop(height, lineHeight * static_cast<float>(LinesAt(UI_GetLocalRectF().width).size())) +
           font->GetAscent();
}

std::vector<std::u16string> UI_StaticText::LinesAt(float width) const
{
    std::vector<std::u16string> lines;
    const std::u16string& text = GetLabelText();
    vellam::SupplierInterface* supplier = UI_GetDrawSupplier();
    // Without a supplier there is no font to measure with, so even a multi-line text comes back as
    // one unbroken entry.
    if (!multiline_ || !supplier) {
        lines.push_back(text);
        return lines;
    }
    const vellam::FontP font = LabelFont(*supplier);
    // The end itself is included so that an empty text still takes one line and "a\n" gives two,
    // "a" and an empty one.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        const std::u16string paragraph = text.substr(start, end - start);
        // breakParagraph adds nothing for an empty paragraph, so its blank line is added here.
        if (paragraph.empty())
            lines.emplace_back();
        else
            breakParagraph(*font, paragraph, width, lines);
        start = end + 1;
    }
    return lines;
}

ui::PointF UI_StaticText::UI_GetRecommendedSize(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (!supplier)
        return UI_ControlView::UI_GetRecommendedSize(context);
    const vellam::FontP font = LabelFont(*supplier);
    const float lineHeight = std::ceil(font->GetAscent() + font->GetDescent());
    if (!multiline_)
        return {std::ceil(font->MeasureString(GetLabelText())), lineHeight};
    // The height depends on the present width, so a multi-line text needs its width set before it
    // is asked for its size.
    const float width = UI_GetLocalRectF().width;
    return {width, lineHeight * static_cast<float>(LinesAt(width).size())};
}

void UI_StaticText::UI_Draw(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    const RectF bounds = UI_GetLocalRectF();
    if (supplier && surface && !GetLabelText().empty()) {
        const vellam::FontP font = LabelFont(*supplier);
        const vellam::BrushP brush = supplier->NewBrush(GetTextColor(UI_IsEnabledInTree()));
        const float lineHeight = std::ceil(font->GetAscent() + font->GetDescent());
        const std::vector<std::u16string> lines = LinesAt(bounds.width);
        float top = FirstLineTop(bounds.height, lineHeight * static_cast<float>(lines.size()));
        // The text alignment counts only for top left; the other two alignments override it.
        vellam::TextAlignment horizontal = GetTextAlignment();
        if (alignment_ == kControlAlignment_Center)
            horizontal = vellam::kTextAlignment_Center;
        else if (alignment_ == kControlAlignment_BottomRight)
            horizontal = vellam::kTextAlignment_Right;
        const vellam::TextTruncation truncation = multiline_ ? vellam::kTextTruncation_None : GetTextTruncation();
        for (const std::u16string& line : lines) {
            // The point handed over lies on the baseline, hence the ascent added to the line's
            // top.
            surface->DrawString(*brush, *font, line, ui::PointF(0, top + font->GetAscent()), horizontal, truncation,
                                bounds.width);
            top += lineHeight;
        }
    }
    UI_ControlView::UI_Draw(context);
}

}
