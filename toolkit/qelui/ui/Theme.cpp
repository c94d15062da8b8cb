// The built-in theme and the current-theme lookups.
#include "toolkit/qelui/ui/Theme.h"

#include <boost/intrusive_ptr.hpp>

#include <map>

namespace qelui::ui {

namespace {

constexpr int32_t kColourSlots = 442;
constexpr int32_t kFontSlots = 3;

boost::intrusive_ptr<Theme> builtInTheme()
{
    boost::intrusive_ptr<Theme> theme(new Theme(kColourSlots, kFontSlots));
    theme->SetColor(kColor_WindowBackground, {0.93f, 0.93f, 0.93f, 1});
    theme->SetColor(kColor_ControlFill, {0.98f, 0.98f, 0.98f, 1});
    theme->SetColor(kColor_ControlFillPressed, {0.75f, 0.8f, 0.88f, 1});
    theme->SetColor(kColor_ControlBorder, {0.55f, 0.55f, 0.55f, 1});
    theme->SetColor(kColor_FocusRing, {0.2f, 0.45f, 0.85f, 1});
    theme->SetColor(kColor_MultiColumnTreeRowLine, {0.85f, 0.85f, 0.85f, 1});
    theme->SetColor(kColor_TabBackground, {0.9f, 0.9f, 0.9f, 1});
    theme->SetColor(kColor_ToolBarWellEndGradient, {0.8f, 0.8f, 0.8f, 1});
    theme->SetColor(kColor_ToolBarWellStartGradient, {0.92f, 0.92f, 0.92f, 1});
    theme->SetColor(kColor_StaticTextNormalText, {0.1f, 0.1f, 0.1f, 1});
    theme->SetColor(kColor_StaticTextDisableText, {0.55f, 0.55f, 0.55f, 1});
    theme->SetFont(kFont_MainLarge, u"DejaVu Sans", 12);
    theme->SetFont(kFont_MainSmall, u"DejaVu Sans", 10);
    theme->SetFont(kFont_Title, u"DejaVu Sans", 14);
    return theme;
}

struct Themes {
    boost::intrusive_ptr<Theme> current = builtInTheme();
    // The built-in theme stays registered, so it outlives a switch to another.
    std::map<std::u16string, boost::intrusive_ptr<Theme>> registered{{u"built-in", current}};
};

Themes& themes()
{
    static Themes* all = new Themes;  // lives as long as the program
    return *all;
}

}

Theme::Theme(int32_t colourCount, int32_t fontCount)
    : colours_(static_cast<size_t>(std::max(colourCount, 0)), vellam::ColorRGBA{0.5f, 0.5f, 0.5f, 1}),
      set_(colours_.size(), false),
      fonts_(static_cast<size_t>(std::max(fontCount, 0)), {u"DejaVu Sans", 12.0f})
{
}

Theme::~Theme() = default;

Theme* Theme::Get() { return themes().current.get(); }

void Theme::RegisterTheme(const std::u16string& name, Theme* theme)
{
    if (!theme)
        return;
    themes().registered[name] = theme;
    themes().current = theme;
}

bool Theme::HasColor(int32_t id) const { return id >= 0 && static_cast<size_t>(id) < set_.size() && set_[id]; }

vellam::ColorRGBA Theme::GetColor(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < colours_.size() ? colours_[id] : vellam::ColorRGBA{0.5f, 0.5f, 0.5f, 1};
}

void Theme::SetColor(int32_t id, const vellam::ColorRGBA& colour)
{
    if (id < 0)
        return;
    if (static_cast<size_t>(id) >= colours_.size()) {
        colours_.resize(static_cast<size_t>(id) + 1, vellam::ColorRGBA{0.5f, 0.5f, 0.5f, 1});
        set_.resize(colours_.size(), false);
    }
    colours_[id] = colour;
    set_[id] = true;
}

std::u16string Theme::GetFontName(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < fonts_.size() ? fonts_[id].first : u"DejaVu Sans";
}

float Theme::GetFontSize(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < fonts_.size() ? fonts_[id].second : 12.0f;
}

void Theme::SetFont(int32_t id, const std::u16string& name, float size)
{
    if (id >= 0 && static_cast<size_t>(id) < fonts_.size())
        fonts_[id] = {name, size};
}

vellam::ColorRGBA GetColor(int32_t id) { return Theme::Get()->GetColor(id); }

std::u16string GetFontName(int32_t id) { return Theme::Get()->GetFontName(id); }

float GetFontSize(int32_t id) { return Theme::Get()->GetFontSize(id); }

}
