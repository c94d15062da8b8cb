// Keys of texts and their hash.
#include "app/lexivor/DictionaryKey.h"

namespace rostek_private {

// Hashes keys and splits texts of the form key=default. The hash must stay the same wherever
// entries are filed and looked up, or keys land in one bucket and are sought in another. For "ab"
// it is (97 * 32 + 98) % 1021 = 139.
uint32_t KeyHash(std::string_view key)
{
    const size_t step = key.size() / 5 ? key.size() / 5 : 1;
    uint32_t h = 0;
    for (size_t i = 0; i < key.size(); i += step)
        h = (h * 32 + static_cast<unsigned char>(key[i])) % kBucketCount;
    return h;
}

std::optional<std::string_view> KeyOfText(std::string_view text)
{
    if (!text.empty() && text[0] == '$') {
        if (text.substr(0, 3) != "$$$")
            return std::nullopt;
        text.remove_prefix(3);
    }
    // Without "=" find gives npos and the whole text is the key; a text starting with "=" has an
    // empty key, which differs from having none.
    return text.substr(0, text.find('='));
}

std::optional<std::string_view> DefaultTextOfKeyText(std::string_view text)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return text.substr(equals + 1);
}

}
