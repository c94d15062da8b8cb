// File type filters of the file dialogs: the name patterns of an extension list and the suffix a bare name gets.
#include "toolkit/qelui/dialogs/FileDialogs.h"

#include <algorithm>
#include <filesystem>

namespace qelui::dialogs {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The extensions of the list, in order, without blanks and empty ones; empty when it takes any file.
std::vector<std::u16string> Extensions(std::u16string_view list)
{
    std::vector<std::u16string> extensions;
    while (!list.empty()) {
        const size_t end = std::min(list.find(u';'), list.size());
        const std::u16string_view extension = Trimmed(list.substr(0, end));
        if (extension == u"*")
            return {};
        if (!extension.empty())
            extensions.emplace_back(extension);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return extensions;
}

}

std::vector<std::u16string> FilterPatterns(const FileFilter& filter)
{
    std::vector<std::u16string> patterns;
    for (const std::u16string& extension : Extensions(filter.extension))
        patterns.push_back(u"*." + extension);
    if (patterns.empty())
        patterns.emplace_back(u"*");
    return patterns;
}

std::u16string DefaultSuffix(const FileFilter& filter)
{
    const std::vector<std::u16string> extensions = Extensions(filter.extension);
    return extensions.empty() ? std::u16string() : extensions.front();
}

std::u16string WithDefaultSuffix(const std::u16string& path, const FileFilter& filter)
{
    const std::u16string suffix = DefaultSuffix(filter);
    if (path.empty() || suffix.empty() || std::filesystem::path(path).has_extension())
        return path;
    return path + u"." + suffix;
}

}
