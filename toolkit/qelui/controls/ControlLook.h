// The look of the painted controls: their parts drawn by the application's QStyle on a drawing context.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

#include <string>

namespace qelui::controls::look {

using qelcore::geom::RectF;

struct State {
    bool enabled = true;
    bool pressed = false;
    bool on = false;
    bool over = false;
    bool focus = false;
};

enum class ScrollPart { SubLine, AddLine, SubPage, AddPage, Thumb };

// Each draws nothing on a context that is not over a painter.
void ButtonPanel(vellam::Vellam& context, const RectF& rect, const State& state);
// 0 off, 1 on, any other value mixed.
void CheckIndicator(vellam::Vellam& context, const RectF& rect, const State& state, int32_t check);
void RadioIndicator(vellam::Vellam& context, const RectF& rect, const State& state);
void ComboBox(vellam::Vellam& context, const RectF& rect, const State& state);
// Where a combo box shows its text.
RectF ComboBoxTextRect(const RectF& rect);
// The fraction runs from the left, or from the bottom when vertical.
void Slider(vellam::Vellam& context, const RectF& rect, bool vertical, double fraction, const State& state);
void Dial(vellam::Vellam& context, const RectF& rect, double fraction, const State& state);
void ScrollBarPart(vellam::Vellam& context, const RectF& rect, bool vertical, ScrollPart part, const State& state);
// Busy draws the look of work of unknown length.
void ProgressBar(vellam::Vellam& context, const RectF& rect, double fraction, bool busy, const State& state);
void TabShape(vellam::Vellam& context, const RectF& rect, bool front, const State& state);
void TabCloseButton(vellam::Vellam& context, const RectF& rect, const State& state);
void HeaderSection(vellam::Vellam& context, const RectF& rect, const State& state);
// A triangle pointing right, or down when open.
void Disclosure(vellam::Vellam& context, const RectF& rect, bool open, const State& state);
void DownArrow(vellam::Vellam& context, const RectF& rect, const State& state);
void Frame(vellam::Vellam& context, const RectF& rect, const State& state);
void SplitterHandle(vellam::Vellam& context, const RectF& rect, bool stacked, const State& state);
void Line(vellam::Vellam& context, const RectF& rect, bool vertical);
void ItemBackground(vellam::Vellam& context, const RectF& rect, bool selected, bool alternate, const State& state);
void FocusFrame(vellam::Vellam& context, const RectF& rect);
void Base(vellam::Vellam& context, const RectF& rect);

vellam::ColorRGBA TextColor(bool selected, bool enabled);

}
