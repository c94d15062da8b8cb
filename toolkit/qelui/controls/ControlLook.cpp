// Control parts drawn with QStyle on the painter of a Qt surface, in the application's palette.
#include "toolkit/qelui/controls/ControlLook.h"

#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Theme.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <cmath>

namespace qelui::controls::look {

namespace {

// Qt's sliders and progress bars take whole numbers, so a fraction from 0 to 1 is spread over this
// many steps, a resolution of 0.001.
constexpr int kSteps = 1000;

// Null when there is no application object or the context draws on another kind of surface. The
// drawing functions then draw nothing, so they can be called without a check.
QPainter* painterOf(vellam::Vellam& context)
{
    auto* surface = dynamic_cast<qt::QtSurface*>(context.GetSurface());
    return qApp && surface ? surface->GetPainter() : nullptr;
}

QStyle::State stateOf(const State& state)
{
    QStyle::State flags = QStyle::State_None;
    if (state.enabled)
        flags |= QStyle::State_Enabled;
    if (state.pressed)
        flags |= QStyle::State_Sunken;
    // Exactly one of On and Off is set here; CheckIndicator has to clear both before it chooses
    // its own.
    flags |= state.on ? QStyle::State_On : QStyle::State_Off;
    if (state.over)
        flags |= QStyle::State_MouseOver;
    if (state.focus)
        flags |= QStyle::State_HasFocus;
    return flags;
}

// Beyond what shows, the style draws this far, so that none of the edges it draws at a cut falls in sight.
constexpr float kUnseenMargin = 64;

// The rectangle's whole pixels; for panels, whose look does not hang on where their middle is, only those near the
// painter's clip: the style caches pictures as large as the rectangle it is given.
QRect pixelsOf(const RectF& rect, vellam::Vellam* painting)
{
    // Rounding outwards keeps partly covered pixels. For a panel from 0 to 10000 with a clip from
    // 500 to 800, the margin widens the clip to 436 to 864, so the style gets 428 rows instead of
    // 10000. With a null painting the rectangle stays whole.
    qelcore::geom::Rect32 pixels = qelcore::geom::RoundOutwards(rect);
    if (vellam::SurfaceInterface* surface = painting ? painting->GetSurface() : nullptr) {
        const qelcore::geom::Rect32 clip = surface->GetClipBounds();
        pixels = pixels.Intersect(qelcore::geom::RoundOutwards(
            RectF(static_cast<float>(clip.left) - kUnseenMargin, static_cast<float>(clip.top) - kUnseenMargin,
                  static_cast<float>(clip.width) + 2 * kUnseenMargin, static_cast<float>(clip.height) + 2 * kUnseenMargin)));
    }
    return QRect(pixels.left, pixels.top, pixels.width, pixels.height);
}

// Fills what the options have in common. Pass the context only for parts that may be cut near the
// clip; indicators, sliders and progress bars leave it out, because their look or the place of
// their handle depends on the whole rectangle.
template <typename Option>
Option optionOf(const RectF& rect, const State& state, vellam::Vellam* painting = nullptr)
{
    Option option;
    option.rect = pixelsOf(rect, painting);
    option.state = stateOf(state);
    option.palette = QApplication::palette();
    // Styles read colours from the current group, and themeField later changes only that group, so
    // this has to be set first.
    option.palette.setCurrentColorGroup(state.enabled ? QPalette::Active : QPalette::Disabled);
    return option;
}

int stepsOf(double fraction)
{
    // Written as a negation so that NaN gives 0 along with negative values. 0.25 gives 250, and
    // anything from 1 upwards gives 1000 without reaching the rounding.
    if (!(fraction > 0))
        return 0;
    return fraction >= 1 ? kSteps : static_cast<int>(std::lround(fraction * kSteps));
}

QStyleOptionSlider sliderOption(const RectF& rect, bool vertical, double fraction, const State& state)
{
    auto option = optionOf<QStyleOptionSlider>(rect, state);
    option.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    // The orientation alone is not enough: styles also read this flag to tell a horizontal slider
    // from a vertical one.
    if (!vertical)
        option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = kSteps;
    option.sliderPosition = option.sliderValue = stepsOf(fraction);
    // Puts the minimum of a vertical slider at the bottom, so that the value grows upwards.
    option.upsideDown = vertical;
    return option;
}

// The field and text of a control whose label is drawn in the theme's text colour: the theme's control fill under it,
// so that a dark theme's light text never lies on the palette's light field.
void themeField(QPalette& palette, bool enabled)
{
    const QColor fill = qt::ToQColor(ui::GetColor(ui::kColor_ControlFill));
    const QColor text = qt::ToQColor(ui::GetColor(enabled ? ui::kColor_StaticTextNormalText : ui::kColor_StaticTextDisableText));
    // Only the palette's current colour group is changed, the one optionOf chose from the enabled
    // state. Several roles get the same colour because styles differ in which one they use for the
    // field and its label.
    for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        palette.setColor(palette.currentColorGroup(), role, fill);
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        palette.setColor(palette.currentColorGroup(), role, text);
}

vellam::ColorRGBA fromQ(const QColor& colour)
{
    return {static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()), static_cast<float>(colour.blueF()),
            static_cast<float>(colour.alphaF())};
}

}

void ButtonPanel(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        // Passing the context limits the panel to pixels near the clip, which keeps the style's
        // cached pictures small for very large buttons.
        const auto option = optionOf<QStyleOptionButton>(rect, state, &context);
        QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, painter);
    }
}

void CheckIndicator(vellam::Vellam& context, const RectF& rect, const State& state, int32_t check)
{
    QPainter* painter = painterOf(context);
    if (!painter)
        return;
    auto option = optionOf<QStyleOptionButton>(rect, state);
    // stateOf has already set On or Off from state.on; left in place, it would contradict the
    // value of check.
    option.state &= ~(QStyle::State_On | QStyle::State_Off);
    // 0 is unchecked and 1 is checked; every other value shows the partly checked mark.
    option.state |= check == 0 ? QStyle::State_Off : check == 1 ? QStyle::State_On : QStyle::State_NoChange;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter);
}

void RadioIndicator(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        // Unlike the check box, the mark follows state.on alone.
        const auto option = optionOf<QStyleOptionButton>(rect, state);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, painter);
    }
}

void ComboBox(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOptionComboBox>(rect, state, &context);
        option.subControls = QStyle::SC_All;
        // Has to come after optionOf, which replaces the whole palette and selects the group that
        // is recoloured here.
        themeField(option.palette, state.enabled);
        QApplication::style()->drawComplexControl(QStyle::CC_ComboBox, &option, painter);
    }
}

RectF ComboBoxTextRect(const RectF& rect)
{
    // Without an application there is no style to ask, so the text gets the whole rectangle.
    if (!qApp)
        return rect;
    // Measured on the uncut rectangle: a cut one would move the edit field the style reports. The
    // result is in the same coordinates as the rectangle passed in.
    auto option = optionOf<QStyleOptionComboBox>(rect, State());
    const QRect field = QApplication::style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField);
    return RectF(static_cast<float>(field.x()), static_cast<float>(field.y()), static_cast<float>(field.width()),
                 static_cast<float>(field.height()));
}

void Slider(vellam::Vellam& context, const RectF& rect, bool vertical, double fraction, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        // The handle's place is worked out from the full length, so the rectangle is not cut to
        // the clip: a fraction of 0.25 becomes position 250 of 1000.
        auto option = sliderOption(rect, vertical, fraction, state);
        // Tick marks are left out, as only the groove and the handle are asked for.
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        QApplication::style()->drawComplexControl(QStyle::CC_Slider, &option, painter);
    }
}

void Dial(vellam::Vellam& context, const RectF& rect, double fraction, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        // A dial has no vertical form; the slider option is reused for its range and position.
        auto option = sliderOption(rect, false, fraction, state);
        // As a dial sets it: the value grows clockwise.
        option.upsideDown = true;
        option.dialWrapping = false;
        option.subControls = QStyle::SC_All;
        QApplication::style()->drawComplexControl(QStyle::CC_Dial, &option, painter);
    }
}

void ScrollBarPart(vellam::Vellam& context, const RectF& rect, bool vertical, ScrollPart part, const State& state)
{
    QPainter* painter = painterOf(context);
    // An empty part is skipped before any style call, as can happen when the thumb leaves no room
    // on one side.
    if (!painter || rect.IsEmpty())
        return;
    // The style's own scroll bar would place its parts itself: each part is drawn from the style's primitives where
    // the bar's geometry puts it.
    const QPalette palette = QApplication::palette();
    if (part == ScrollPart::SubPage || part == ScrollPart::AddPage) {
        // The track is a flat fill slightly darker than the window colour: a factor of 108 divides
        // the brightness by 1.08, and 120 while pressed by 1.2.
        painter->fillRect(qt::ToQRectF(rect), palette.color(QPalette::Window).darker(state.pressed ? 120 : 108));
        return;
    }
    auto option = optionOf<QStyleOptionButton>(rect, state, &context);
    option.state |= QStyle::State_Raised;
    // The thumb is finished after its panel; what goes on from here is a line button, which also
    // needs an arrow.
    if (part == ScrollPart::Thumb) {
        QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, painter);
        return;
    }
    QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, painter);
    // Any part that is not SubLine by now gets the forward arrow, down or right.
    const bool back = part == ScrollPart::SubLine;
    const QStyle::PrimitiveElement arrow = vertical ? (back ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown)
                                                    : (back ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight);
    // The arrow goes over the panel just drawn and reuses its option, so it shares the button's
    // rectangle and its enabled and pressed state.
    QApplication::style()->drawPrimitive(arrow, &option, painter);
}

void ProgressBar(vellam::Vellam& context, const RectF& rect, double fraction, bool busy, const State& state)
{
    QPainter* painter = painterOf(context);
    if (!painter)
        return;
    auto option = optionOf<QStyleOptionProgressBar>(rect, state);
    option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    // In Qt a range with minimum and maximum both 0 means busy, so the fraction is ignored then.
    // Otherwise 0.5 becomes 500 of 1000.
    option.maximum = busy ? 0 : kSteps;
    option.progress = busy ? 0 : stepsOf(fraction);
    option.textVisible = false;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &option, painter);
}

void TabShape(vellam::Vellam& context, const RectF& rect, bool front, const State& state)
{
    QPainter* painter = painterOf(context);
    if (!painter)
        return;
    auto option = optionOf<QStyleOptionTab>(rect, state, &context);
    option.shape = QTabBar::RoundedNorth;
    // Every tab is drawn as a middle one, so none gets the special shape of a first or last tab.
    option.position = QStyleOptionTab::Middle;
    if (front)
        option.state |= QStyle::State_Selected;
    QApplication::style()->drawControl(QStyle::CE_TabBarTabShape, &option, painter);
}

void TabCloseButton(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOption>(rect, state);
        // Raised comes on top of the MouseOver flag that stateOf has already set for the same
        // condition.
        if (state.over)
            option.state |= QStyle::State_Raised;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, painter);
    }
}

void HeaderSection(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOptionHeader>(rect, state, &context);
        option.orientation = Qt::Horizontal;
        // Each section is drawn as if it stood alone, so its look does not depend on its
        // neighbours.
        option.position = QStyleOptionHeader::OnlyOneSection;
        QApplication::style()->drawControl(QStyle::CE_HeaderSection, &option, painter);
    }
}

void Disclosure(vellam::Vellam& context, const RectF& rect, bool open, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        // The arrow is centred in the rectangle it is given, so the rectangle is passed whole and
        // not cut to the clip.
        const auto option = optionOf<QStyleOption>(rect, state);
        QApplication::style()->drawPrimitive(open ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight,
                                             &option, painter);
    }
}

// The same arrow as an open disclosure, for controls that have nothing to fold.
void DownArrow(vellam::Vellam& context, const RectF& rect, const State& state) { Disclosure(context, rect, true, state); }

void Frame(vellam::Vellam& context, const RectF& rect, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOptionFrame>(rect, state, &context);
        option.lineWidth = 1;
        // Set whatever state.pressed says, so the frame looks sunken at all times.
        option.state |= QStyle::State_Sunken;
        QApplication::style()->drawPrimitive(QStyle::PE_Frame, &option, painter);
    }
}

void SplitterHandle(vellam::Vellam& context, const RectF& rect, bool stacked, const State& state)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOption>(rect, state, &context);
        // Qt calls a splitter horizontal when its panes lie side by side, so a handle between
        // stacked panes goes without the flag.
        if (!stacked)
            option.state |= QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_Splitter, &option, painter);
    }
}

void Line(vellam::Vellam& context, const RectF& rect, bool vertical)
{
    if (QPainter* painter = painterOf(context)) {
        auto option = optionOf<QStyleOptionFrame>(rect, State());
        // The style picks the line's direction from this shape; Sunken below gives it the etched
        // look instead of a raised one.
        option.frameShape = vertical ? QFrame::VLine : QFrame::HLine;
        option.state |= QStyle::State_Sunken;
        option.lineWidth = 1;
        QApplication::style()->drawControl(QStyle::CE_ShapedFrame, &option, painter);
    }
}

void ItemBackground(vellam::Vellam& context, const RectF& rect, bool selected, bool alternate, const State& state)
{
    QPainter* painter = painterOf(context);
    if (!painter)
        return;
    QPalette palette = QApplication::palette();
    palette.setCurrentColorGroup(state.enabled ? QPalette::Active : QPalette::Disabled);
    // Selection wins over the alternate shade. A row with neither is not filled, so whatever was
    // drawn beneath stays visible.
    if (selected)
        painter->fillRect(qt::ToQRectF(rect), palette.color(QPalette::Highlight));
    else if (alternate)
        painter->fillRect(qt::ToQRectF(rect), palette.color(QPalette::AlternateBase));
}

void FocusFrame(vellam::Vellam& context, const RectF& rect)
{
    if (QPainter* painter = painterOf(context)) {
        const auto option = optionOf<QStyleOptionFocusRect>(rect, State(), &context);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter);
    }
}

void Base(vellam::Vellam& context, const RectF& rect)
{
    // Fills with the palette's default group and takes no state, so a disabled control gets the
    // same ground as an enabled one.
    if (QPainter* painter = painterOf(context))
        painter->fillRect(qt::ToQRectF(rect), QApplication::palette().color(QPalette::Base));
}

vellam::ColorRGBA TextColor(bool selected, bool enabled)
{
    // The palette is asked for only when an application exists; without one the text is opaque
    // black.
    if (!qApp)
        return {0, 0, 0, 1};
    const QPalette palette = QApplication::palette();
    // The same choice of group as in ItemBackground, so that highlighted text is paired with the
    // highlight fill drawn for the same enabled state.
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    return fromQ(palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
}

}
