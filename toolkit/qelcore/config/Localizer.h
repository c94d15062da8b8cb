// Localised texts: a key "$$$/path=default text" gives the installed dictionary's text, else the default text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qelcore::config {

class Localizer {
public:
    virtual ~Localizer();

    // The installed localizer; without one, a localizer that knows no texts.
    static Localizer* Get();
    // Installs the application's localizer (null goes back to the default).
    static void Install(std::unique_ptr<Localizer> localizer);

    // A text that is no "$$$/" key is returned as it is.
    virtual std::u16string GetLocalizedString(std::string_view text) const;
    // Adds the texts of a dictionary file (a UTF-8 path as UTF-16); false when the file cannot be opened.
    // This localizer keeps no dictionary.
    virtual bool LoadDictionary(const std::u16string& path) { return false; }

protected:
    // The dictionary's text for the path (the key between "$$$/" and "="); false when it has none.
    virtual bool Lookup(std::string_view path, std::u16string& text) const { return false; }
};

// The default text of a key (after the first "="); the whole text when it is no key or has no "=".
std::string_view DefaultTextOfKey(std::string_view text);

}
