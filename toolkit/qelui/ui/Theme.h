// Themes: numbered colours and fonts; one theme is current.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelui::ui {

enum ThemeColor : int32_t {
    kColor_WindowBackground = 1,
    kColor_ControlFill = 2,
    kColor_ControlFillPressed = 3,
    kColor_ControlBorder = 4,
    kColor_FocusRing = 5,
    kColor_MultiColumnTreeRowLine = 236,
    kColor_TabBackground = 277,
    kColor_ToolBarWellEndGradient = 391,
    kColor_ToolBarWellStartGradient = 392,
    kColor_StaticTextNormalText = 434,
    kColor_StaticTextDisableText = 435,
    kColor_LinkText = 436,
};

// Colour ids from kColor_ApplicationDomainStart on are the application's own (its panels' palette), keyed in the
// theme file as the toolkit's are.
constexpr int32_t kColor_ApplicationDomainStart = 10000;
constexpr int32_t kApplicationColorCount = 1000;

enum ThemeFont : int32_t {
    kFont_MainLarge = 0,
    kFont_MainSmall = 1,
    kFont_Title = 2,
};

// A colour as hue (degrees), saturation, value and alpha.
struct ThemeHSVA {
    float hue = 0;
    float saturation = 0;
    float value = 0;
    float alpha = 1;
};

vellam::ColorRGBA ToRGBA(const ThemeHSVA& colour);

class Theme : public qelcore::utility::RefCountedObject {
public:
    Theme(int32_t colourCount, int32_t fontCount);
    ~Theme() override;

    // The current theme (the built-in one until another is registered).
    static Theme* Get();
    // Registers the theme under the name and makes it current.
    static void RegisterTheme(const std::u16string& name, Theme* theme);

    bool HasColor(int32_t id) const;
    // Unknown ids give opaque mid grey.
    vellam::ColorRGBA GetColor(int32_t id) const;
    void SetColor(int32_t id, const vellam::ColorRGBA& colour);
    std::u16string GetFontName(int32_t id) const;
    float GetFontSize(int32_t id) const;
    void SetFont(int32_t id, const std::u16string& name, float size);

    // Key frames: a colour's value at a brightness from 0 (darkest) to 1 (lightest); between two key frames it
    // is interpolated, beyond the outer ones it is theirs. A generic colour holds at every brightness for an id
    // without key frames. SetBrightness sets every keyed colour; colours set otherwise stay until then.
    void SetKeyFrame(int32_t id, float brightness, const ThemeHSVA& colour);
    void SetGenericColor(int32_t id, const ThemeHSVA& colour);
    size_t GetKeyFrameCount() const { return keyFrames_.size(); }
    // Font sizes per scheme and text kind (a font id); the scheme in use sets the fonts' sizes.
    void SetSchemeFontSize(int32_t scheme, int32_t fontId, float size);
    void SetFontSizeScheme(int32_t scheme);
    int32_t GetFontSizeScheme() const { return scheme_; }
    // Clamped to 0 .. 1; sets the keyed colours for it.
    void SetBrightness(float brightness);
    float GetBrightness() const { return brightness_; }

    // Listeners hear NotifyThemeChanged once a theme's colours or fonts changed; the number removes one.
    static int32_t AddThemeChangedListener(std::function<void()> listener);
    static void RemoveThemeChangedListener(int32_t number);
    static void NotifyThemeChanged();

private:
    std::map<int32_t, std::map<float, ThemeHSVA>> keyFrames_;
    std::map<int32_t, ThemeHSVA> generic_;
    std::map<std::pair<int32_t, int32_t>, float> schemeSizes_;
    int32_t scheme_ = 1;
    float brightness_ = 0.5f;

    std::vector<vellam::ColorRGBA> colours_;
    std::vector<bool> set_;
    std::vector<std::pair<std::u16string, float>> fonts_;
};

vellam::ColorRGBA GetColor(int32_t id);
std::u16string GetFontName(int32_t id);
float GetFontSize(int32_t id);

}
