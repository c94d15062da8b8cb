// Theme data from a "ThemeParameters" document: font sizes per scheme and colour key frames per brightness.
#pragma once

#include "toolkit/qelui/ui/Theme.h"

#include <string>
#include <string_view>

namespace qelui::ui {

// <ThemeParameters>
//   <ThemeFonts><FontSize name="FONT-ID" size="POINTS" scheme="SCHEME"/>...</ThemeFonts>
//   <ThemeColors><Theme t="BRIGHTNESS or generic"><KeyFrame name="COLOUR-ID" v=".." h=".." s=".." a=".."/>...
// Hue (degrees, default 0), saturation (default 0) and alpha (default 1) are optional; the value is not.
class KeyframeThemeParser {
public:
    explicit KeyframeThemeParser(Theme& theme) : theme_(theme) {}

    // Adds the document's key frames and font sizes to the theme; false with the reason when the document is
    // no theme, which then changes nothing. The colours themselves change with the theme's next SetBrightness.
    bool Parse(std::string_view text, std::string& reason);

private:
    Theme& theme_;
};

}
