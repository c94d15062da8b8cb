// Themes from key frames: colours at a brightness, generic colours, font size schemes, refused documents and
// the listeners of theme changes.
#include "ToolkitTestSupport.h"

#include "toolkit/qelui/ui/KeyframeThemeParser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace toolkit_tests {
namespace {

using qelui::ui::KeyframeThemeParser;
using qelui::ui::Theme;

// Feeds theme documents to KeyframeThemeParser and reads the result back from the Theme. Parsing
// stores font sizes and key frames; colours come into being only when SetBrightness works them out
// from the frames, so a test must set a brightness before it asks for one. A refused document
// gives a reason and leaves the theme as it was. The last test covers the listeners, which belong
// to the Theme class and not to one theme, and so must be removed again.
const char* const kTheme = R"(<?xml version="1.0"?>
<ThemeParameters>
  <ThemeFonts>
    <FontSize name="1" size="8" scheme="0"/>
    <FontSize name="1" size="9" scheme="1"/>
    <FontSize name="2" size="13" scheme="1"/>
  </ThemeFonts>
  <ThemeColors>
    <Theme t="0.0000"><KeyFrame name="10" v="0.2"/><KeyFrame name="11" h="120" s="1" v="1" a="0.5"/></Theme>
    <Theme t="0.5000"><KeyFrame name="10" v="0.4"/></Theme>
    <Theme t="1.0000"><KeyFrame name="10" v="1"/></Theme>
    <Theme t="generic"><KeyFrame name="12" h="240" s="1" v="0.5"/><KeyFrame name="10" v="0"/></Theme>
    <Theme t="1.0000"><KeyFrame name="10999" v="0.9"/></Theme>
    <Theme t="0.0000"><KeyFrame name="10999" v="0.1"/></Theme>
  </ThemeColors>
</ThemeParameters>)";

// Allows a small difference, since the colours come from interpolation and from hue, saturation
// and value in floats. A failure prints the id.
void expectColour(const Theme& theme, int32_t id, float r, float g, float b, float a)
{
    const auto colour = theme.GetColor(id);
    EXPECT_NEAR(colour.red, r, 1e-4) << id;
    EXPECT_NEAR(colour.green, g, 1e-4) << id;
    EXPECT_NEAR(colour.blue, b, 1e-4) << id;
    EXPECT_NEAR(colour.alpha, a, 1e-4) << id;
}

TEST(ThemeKeyframes, ColoursFollowTheBrightnessBetweenKeyFramesAndGenericOnesHoldEverywhere)
{
    boost::intrusive_ptr<Theme> theme(new Theme(20, 3));
    std::string reason;
    ASSERT_TRUE(KeyframeThemeParser(*theme).Parse(kTheme, reason)) << reason;
    // The document gives font 1 size 8 in scheme 0 and 9 in scheme 1, so a new theme uses scheme
    // 1.
    EXPECT_EQ(theme->GetFontSize(1), 9);
    EXPECT_EQ(theme->GetFontSize(2), 13);
    // The key frames are stored, but no brightness has been set yet.
    EXPECT_FALSE(theme->HasColor(10));

    // Id 10 has the values 0.2, 0.4 and 1 at 0, 0.5 and 1. At 0.25 it is halfway between the first
    // two, 0.3, and at 0.75 between the last two, 0.7. Brightness outside 0 to 1 takes the nearer
    // end.
    const struct {
        float brightness;
        float grey;
    } cases[] = {{0, 0.2f}, {0.25f, 0.3f}, {0.5f, 0.4f}, {0.75f, 0.7f}, {1, 1}, {-3, 0.2f}, {7, 1}};
    for (const auto& c : cases) {
        theme->SetBrightness(c.brightness);
        // Without hue and saturation the colour is a grey, with alpha 1 by default. The generic
        // block also names id 10, with value 0, but the key frames win.
        expectColour(*theme, 10, c.grey, c.grey, c.grey, 1);
        // A colour with one key frame keeps it at every brightness; the generic one has none.
        expectColour(*theme, 11, 0, 1, 0, 0.5f);
        expectColour(*theme, 12, 0, 0, 0.5f, 1);
        // The application's ids, from 10000 on, are keyed as the toolkit's are.
        const float appGrey = 0.1f + 0.8f * std::clamp(c.brightness, 0.0f, 1.0f);
        // The document lists this id's frame at 1 before the one at 0, so the order doesn't
        // matter: at 0.25 the grey is 0.1 + 0.8 * 0.25 = 0.3.
        expectColour(*theme, 10999, appGrey, appGrey, appGrey, 1);
    }
    theme->SetFontSizeScheme(0);
    EXPECT_EQ(theme->GetFontSize(1), 8);
    // Font 2 has a size only in scheme 1 and keeps it in scheme 0.
    EXPECT_EQ(theme->GetFontSize(2), 13);
}

TEST(ThemeKeyframes, ADocumentThatIsNoThemeChangesNothing)
{
    // Each text breaks one rule: no value, a time above 1, a value above 1, a negative id, an id
    // above 10999, no time, a font size of 0, a document type declaration, the wrong root, and no
    // text at all.
    const std::string refused[] = {
        "<ThemeParameters><ThemeColors><Theme t=\"0\"><KeyFrame name=\"10\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeColors><Theme t=\"1.5\"><KeyFrame name=\"10\" v=\"1\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeColors><Theme t=\"0\"><KeyFrame name=\"10\" v=\"2\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeColors><Theme t=\"0\"><KeyFrame name=\"-1\" v=\"1\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeColors><Theme t=\"0\"><KeyFrame name=\"11000\" v=\"1\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeColors><Theme><KeyFrame name=\"10\" v=\"1\"/></Theme></ThemeColors></ThemeParameters>",
        "<ThemeParameters><ThemeFonts><FontSize name=\"1\" size=\"0\" scheme=\"1\"/></ThemeFonts></ThemeParameters>",
        "<!DOCTYPE t [<!ENTITY c \"10\">]><ThemeParameters/>",
        "<Themes/>",
        "",
    };
    for (const std::string& text : refused) {
        boost::intrusive_ptr<Theme> theme(new Theme(20, 3));
        std::string reason;
        EXPECT_FALSE(KeyframeThemeParser(*theme).Parse(text, reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
        // Would turn any frame left behind into a colour; the checks then find no frames and font
        // 1 at its size of 12.
        theme->SetBrightness(0);
        EXPECT_EQ(theme->GetKeyFrameCount(), 0u) << text;
        EXPECT_EQ(theme->GetFontSize(1), 12) << text;
    }
}

TEST(ThemeKeyframes, ListenersHearThemeChangesUntilRemovedEvenWhenOneRemovesAnother)
{
    std::vector<int> heard;
    // Declared before the first listener, which captures it by reference; it gets its real id
    // before the first notification.
    int32_t second = 0;
    const int32_t first = Theme::AddThemeChangedListener([&] {
        heard.push_back(1);
        // Removes the other listener in the middle of a notification, before its turn. The second
        // notification asks for the same removal again, with the id already gone.
        Theme::RemoveThemeChangedListener(second);
    });
    second = Theme::AddThemeChangedListener([&] { heard.push_back(2); });
    Theme::NotifyThemeChanged();
    Theme::NotifyThemeChanged();
    Theme::RemoveThemeChangedListener(first);
    Theme::NotifyThemeChanged();
    // The first listener heard two notifications and was removed before the third; the second
    // listener heard none.
    EXPECT_EQ(heard, std::vector<int>({1, 1}));
}

}
}
