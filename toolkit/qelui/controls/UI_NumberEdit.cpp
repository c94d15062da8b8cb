// The number field: a value kept within its range and rounded to its decimal places, shown as text.
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qelui::controls {

namespace {

// Keeps a number and its text in step. Setters for the value, the range and the decimal places end
// in SetValue, which conforms the number, clears the error state and rewrites the text. Typing
// goes the other way: UserEdited only judges the text, and CommitEdit parses it and hands a good
// number to SetValue.
constexpr int32_t kMaxDecimalPlaces = 15;

// Judges single characters, not their order, so "1-2" can be typed; parsing settles whether the
// text is a number.
bool numericCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
}

}

UI_NumberEdit::UI_NumberEdit(uint32_t flags)
    : UI_TextEdit(flags, 2), minimum_(-std::numeric_limits<double>::max()), maximum_(std::numeric_limits<double>::max())
{
    SetValue(0.0);
}

UI_NumberEdit::~UI_NumberEdit() = default;

double ConformNumber(double value, double minimum, double maximum, int32_t places)
{
    value = std::clamp(value, minimum, maximum);
    const double scale = std::pow(10.0, std::clamp(places, 0, kMaxDecimalPlaces));
    // With a maximum of 9.96 and one place, 9.96 becomes 99.6, then 100, then 10, which is over
    // the maximum, so 9.96 is returned unrounded. The minimum must not exceed the maximum, as
    // std::clamp requires.
    const double rounded = std::round(value * scale) / scale;
    // Rounding may step over a bound that is no multiple of the step, or overflow for huge values.
    return std::isfinite(rounded) && rounded >= minimum && rounded <= maximum ? rounded : value;
}

std::u16string FormatDecimal(double value, int32_t places)
{
    // Room for the largest double: 309 digits, a sign, the point, 15 places and the terminator
    // make 327.
    char text[400];
    // Rounding -0.001 to two places gives negative zero, which would print as "-0.00"; this shows
    // "0.00".
    std::snprintf(text, sizeof text, "%.*f", std::clamp(places, 0, kMaxDecimalPlaces), value == 0 ? 0.0 : value);
    return qelcore::utility::AsciiToUTF16(text);
}

double UI_NumberEdit::Conform(double value) const { return ConformNumber(value, minimum_, maximum_, decimals_); }

std::u16string UI_NumberEdit::FormatValue(double value) const { return FormatDecimal(value, decimals_); }

void UI_NumberEdit::SetValue(double value)
{
    if (!std::isfinite(value))
        return;
    value_ = Conform(value);
    SetErrorState(false);
    UI_TextEdit::SetValue(FormatValue(value_));
}

int32_t UI_NumberEdit::GetIntValue() const
{
    const double rounded = std::round(value_);
    // Limited before the cast, because converting a double outside the range of int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void UI_NumberEdit::SetMinValue(double minimum)
{
    if (std::isnan(minimum))
        return;
    minimum_ = minimum;
    // The newest bound wins: a minimum of 20 on a range of 0 to 10 makes it 20 to 20, and the
    // value follows to 20.
    maximum_ = std::max(maximum_, minimum_);
    SetValue(value_);
}

void UI_NumberEdit::SetMaxValue(double maximum)
{
    if (std::isnan(maximum))
        return;
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    SetValue(value_);
}

void UI_NumberEdit::SetDecimalPlaces(int32_t places)
{
    decimals_ = std::clamp(places, 0, kMaxDecimalPlaces);
    // Rounds the stored value, not just the text: 1.26 cut to one place is 1.3 and stays 1.3 when
    // places are added again.
    SetValue(value_);
}

void UI_NumberEdit::UserEdited()
{
    double parsed = 0;
    const bool number = qelcore::utility::StringToNumber(qelcore::utility::UTF16to8(UI_TextEdit::GetValue()), parsed) &&
                        std::isfinite(parsed);
    // A number out of range shows as wrong while typed; the edit's end brings it within the range.
    if (useErrorState_)
        SetErrorState(!number || parsed < minimum_ || parsed > maximum_);
    UI_TextEdit::UserEdited();
}

void UI_NumberEdit::CommitEdit()
{
    double parsed = 0;
    const std::u16string text = UI_TextEdit::GetValue();
    if (qelcore::utility::StringToNumber(qelcore::utility::UTF16to8(text), parsed) && std::isfinite(parsed)) {
        SetValue(parsed);
    } else if (useErrorState_) {
        // The wrong text stays for the user to correct, and value_ keeps the last good number;
        // without the error state the text goes back to that number.
        SetErrorState(true);
    } else {
        SetValue(value_);
    }
}

bool UI_NumberEdit::AcceptsCharacter(char16_t character) const { return !numericInput_ || numericCharacter(character); }

}
