// Themes: numbered colours and fonts; one theme is current.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/vellam/Drawing.h"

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
};

enum ThemeFont : int32_t {
    kFont_MainLarge = 0,
    kFont_MainSmall = 1,
    kFont_Title = 2,
};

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

private:
    std::vector<vellam::ColorRGBA> colours_;
    std::vector<bool> set_;
    std::vector<std::pair<std::u16string, float>> fonts_;
};

vellam::ColorRGBA GetColor(int32_t id);
std::u16string GetFontName(int32_t id);
float GetFontSize(int32_t id);

}
