// The program's colour theme: the key frames of the resource "QELColorThemesV3" at the chosen brightness.
#pragma once

namespace qelui::utility {
class ResourceManager;
}

namespace pelisca {

constexpr int ThemeNormalTextColour = 434;

// Reads the theme into the current theme and sets the brightness (0 darkest to 1 lightest); at brightness 0 the
// normal text is 0.9 grey. A missing or broken resource is logged and leaves the toolkit's colours, with the
// brightness and the text colour still applied. Theme listeners hear of it.
void LoadTheme(const qelui::utility::ResourceManager* resources, float brightness);

}
