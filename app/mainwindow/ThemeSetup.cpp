// The theme read from the resources.
#include "app/mainwindow/ThemeSetup.h"

#include "app/mainwindow/ResourceText.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/ui/KeyframeThemeParser.h"

namespace pelisca {

// Reads the colour theme into the shared Theme object, then applies the brightness, even when the
// resource is missing or broken.
void LoadTheme(const qelui::utility::ResourceManager* resources, float brightness)
{
    qelui::ui::Theme& theme = *qelui::ui::Theme::Get();
    const std::string text = LoadResourceText(resources, u"QELColorThemesV3", "xml");
    std::string reason;
    if (!text.empty() && !qelui::ui::KeyframeThemeParser(theme).Parse(text, reason))
        qelcore::utility::WriteConsoleLogLine("QELColorThemesV3: " + reason);
    theme.SetBrightness(brightness);
    // Only a brightness of exactly 0 gets the light grey text.
    if (brightness == 0)
        theme.SetColor(ThemeNormalTextColour, {0.9f, 0.9f, 0.9f, 1.0f});
    // Comes last, so that listeners find the finished colours.
    qelui::ui::Theme::NotifyThemeChanged();
}

}
