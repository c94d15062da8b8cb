// The built-in theme and the current-theme lookups.
#include "toolkit/qelui/ui/Theme.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace qelui::ui {

namespace {

// Keeps one current theme, made on first use, and answers colour and font lookups by number, with
// mid grey or 12-point DejaVu Sans for ids outside its tables. Key frames, generic colours and
// scheme sizes are only stored when set: SetBrightness turns the first two into the RGBA table
// that GetColor reads, and SetFontSizeScheme copies the sizes into the font table. No setter calls
// the change listeners, so whoever edits a theme calls NotifyThemeChanged when done. The listeners
// belong to no single theme and stay registered across a switch.
constexpr int32_t kColourSlots = 442;
constexpr int32_t kFontSlots = 3;

// The 442 slots reach past the highest id set here, 436. Slots left unset read as mid grey, and
// HasColor is false for them.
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
    theme->SetColor(kColor_LinkText, {0.06f, 0.3f, 0.6f, 1});
    theme->SetFont(kFont_MainLarge, u"DejaVu Sans", 12);
    theme->SetFont(kFont_MainSmall, u"DejaVu Sans", 10);
    theme->SetFont(kFont_Title, u"DejaVu Sans", 14);
    return theme;
}

struct Themes {
    // Must stay declared before the map, whose initialiser copies it: members are initialised in
    // declaration order.
    boost::intrusive_ptr<Theme> current = builtInTheme();
    // The built-in theme stays registered, so it outlives a switch to another.
    std::map<std::u16string, boost::intrusive_ptr<Theme>> registered{{u"built-in", current}};
};

Themes& themes()
{
    static Themes* all = new Themes;  // lives as long as the program
    return *all;
}

std::map<int32_t, std::function<void()>>& changeListeners()
{
    // Never deleted, so that the destructor of another static object can still remove its listener
    // at exit.
    static auto* listeners = new std::map<int32_t, std::function<void()>>;
    return *listeners;
}

float mix(float from, float to, float share) { return from + (to - from) * share; }

ThemeHSVA interpolate(const std::map<float, ThemeHSVA>& frames, float brightness)
{
    // Finds the first frame at or above the brightness. The frames must not be empty, which holds
    // because SetKeyFrame creates a map only together with an entry.
    const auto after = frames.lower_bound(brightness);
    if (after == frames.begin())
        return after->second;
    if (after == frames.end())
        return std::prev(after)->second;
    const auto before = std::prev(after);
    // Map keys differ, so the divisor is never zero. Frames at 0.2 and 0.8 with brightness 0.5
    // give a share of 0.5.
    const float share = (brightness - before->first) / (after->first - before->first);
    const ThemeHSVA& a = before->second;
    const ThemeHSVA& b = after->second;
    return {mix(a.hue, b.hue, share), mix(a.saturation, b.saturation, share), mix(a.value, b.value, share),
            mix(a.alpha, b.alpha, share)};
}

// NaN and both infinities become 0. Clamping alone would let NaN through, and a NaN key would
// break the ordering of the key frame map.
float unit(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

}

// Hue 210, saturation 0.5 and value 0.8 give chroma 0.4, sector 3.5 and x 0.2; case 3 with grey
// 0.4 added yields (0.4, 0.6, 0.8).
vellam::ColorRGBA ToRGBA(const ThemeHSVA& colour)
{
    const float value = unit(colour.value);
    const float saturation = unit(colour.saturation);
    float hue = std::isfinite(colour.hue) ? std::fmod(colour.hue, 360.0f) : 0.0f;
    // fmod keeps the sign, so -30 arrives here as -30 and becomes 330.
    if (hue < 0)
        hue += 360;
    const float chroma = value * saturation;
    const float sector = hue / 60;
    const float x = chroma * (1 - std::fabs(std::fmod(sector, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    const float grey = value - chroma;
    return {r + grey, g + grey, b + grey, unit(colour.alpha)};
}

Theme::Theme(int32_t colourCount, int32_t fontCount)
    : colours_(static_cast<size_t>(std::max(colourCount, 0)), vellam::ColorRGBA{0.5f, 0.5f, 0.5f, 1}),
      set_(colours_.size(), false),
      fonts_(static_cast<size_t>(std::max(fontCount, 0)), {u"DejaVu Sans", 12.0f})
{
}

Theme::~Theme() = default;

Theme* Theme::Get() { return themes().current.get(); }

// The registry holds a reference. Reusing a name drops the one to the theme registered there
// before.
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
    // Grows the table to fit: id 10000 on 442 slots makes 10001, with the gap grey and still
    // unset.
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

// Unlike SetColor this never grows the table, so an id beyond the constructor's font count is
// ignored.
void Theme::SetFont(int32_t id, const std::u16string& name, float size)
{
    if (id >= 0 && static_cast<size_t>(id) < fonts_.size())
        fonts_[id] = {name, size};
}

// The brightness is clamped, so a frame at 1.5 replaces one at 1. The visible colour stays as it
// is until SetBrightness runs.
void Theme::SetKeyFrame(int32_t id, float brightness, const ThemeHSVA& colour)
{
    keyFrames_[id][unit(brightness)] = colour;
}

void Theme::SetGenericColor(int32_t id, const ThemeHSVA& colour) { generic_[id] = colour; }

void Theme::SetSchemeFontSize(int32_t scheme, int32_t fontId, float size)
{
    if (std::isfinite(size) && size > 0)
        schemeSizes_[{scheme, fontId}] = size;
}

void Theme::SetFontSizeScheme(int32_t scheme)
{
    scheme_ = scheme;
    for (size_t font = 0; font < fonts_.size(); ++font) {
        const auto size = schemeSizes_.find({scheme, static_cast<int32_t>(font)});
        // A font without a size for this scheme keeps the one it has, which may come from the
        // scheme used before.
        if (size != schemeSizes_.end())
            fonts_[font].second = size->second;
    }
}

void Theme::SetBrightness(float brightness)
{
    brightness_ = unit(brightness);
    // Key frames win over a generic colour for the same id.
    for (const auto& [id, colour] : generic_)
        if (!keyFrames_.count(id))
            SetColor(id, ToRGBA(colour));
    for (const auto& [id, frames] : keyFrames_)
        SetColor(id, ToRGBA(interpolate(frames, brightness_)));
}

int32_t Theme::AddThemeChangedListener(std::function<void()> listener)
{
    // Numbers start at 1 and are not reused after a removal, so 0 names no listener.
    static int32_t next = 0;
    changeListeners()[++next] = std::move(listener);
    return next;
}

void Theme::RemoveThemeChangedListener(int32_t number) { changeListeners().erase(number); }

void Theme::NotifyThemeChanged()
{
    // A listener may remove itself or others while being called.
    const auto listeners = changeListeners();
    // The lookup in the live map skips a listener that an earlier one removed in this round. One
    // added meanwhile is not in the copy and waits for the next round.
    for (const auto& [number, listener] : listeners)
        if (changeListeners().count(number))
            listener();
}

vellam::ColorRGBA GetColor(int32_t id) { return Theme::Get()->GetColor(id); }

std::u16string GetFontName(int32_t id) { return Theme::Get()->GetFontName(id); }

float GetFontSize(int32_t id) { return Theme::Get()->GetFontSize(id); }

}
