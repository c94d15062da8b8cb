// The installed localizer and the key form.
#include "toolkit/qelcore/config/Localizer.h"

#include "toolkit/qelcore/utility/Strings.h"

namespace qelcore::config {

namespace {

// Turns a key into text by asking the installed localizer's Lookup for the path, and falls back to
// the default text carried in the key itself. One localizer serves the whole process.
constexpr std::string_view kKeyPrefix = "$$$/";

std::unique_ptr<Localizer>& installed()
{
    static std::unique_ptr<Localizer> localizer = std::make_unique<Localizer>();
    return localizer;
}

}

Localizer::~Localizer() = default;

Localizer* Localizer::Get() { return installed().get(); }

void Localizer::Install(std::unique_ptr<Localizer> localizer)
{
    // The pointer is never left null, so Get needs no check. The previous localizer is destroyed
    // here, which ends pointers taken from Get earlier.
    installed() = localizer ? std::move(localizer) : std::make_unique<Localizer>();
}

std::u16string Localizer::GetLocalizedString(std::string_view text) const
{
    if (text.substr(0, kKeyPrefix.size()) == kKeyPrefix) {
        // In "$$$/a/b=Text" the "=" is at 7, and 7 - 4 gives the length 3 of "a/b". Without "="
        // the length stays huge and substr takes the rest.
        const std::string_view path = text.substr(kKeyPrefix.size(), text.find('=') - kKeyPrefix.size());
        std::u16string found;
        if (Lookup(path, found))
            return found;
    }
    return utility::UTF8to16(DefaultTextOfKey(text));
}

std::string_view DefaultTextOfKey(std::string_view text)
{
    if (text.substr(0, kKeyPrefix.size()) != kKeyPrefix)
        return text;
    const size_t equals = text.find('=');
    return equals == std::string_view::npos ? text : text.substr(equals + 1);
}

}
