// Parsing of quelt3d-replay's engine options and of the command list they take in place of one command.
#include "tools/replay/EngineOptions.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace replay {

// Reads the engine options one at a time, moving the caller's index past what was taken, and
// splits the command list at its commas. A refused option leaves the index and the options
// untouched.
bool takeEngineOption(int argc, const char* const* argv, int& i, EngineOptions& options)
{
    const std::string_view option = argv[i];
    if (option == "--engine") {
        options.enabled = true;
        ++i;
        return true;
    }
    if (option != "--edit" || i + 2 >= argc)
        return false;
    options.enabled = true;
    options.vertexFile = argv[i + 1];
    options.fragmentFile = argv[i + 2];
    i += 3;
    return true;
}

std::optional<std::vector<std::uint64_t>> commandList(const char* text)
{
    std::vector<std::uint64_t> commands;
    std::string_view rest = text;
    for (;;) {
        const std::string_view item = rest.substr(0, rest.find(','));
        // Refuses empty items, so "", "4,,5" and "4," are all malformed and a returned list has at
        // least one command.
        if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        errno = 0;
        const unsigned long long value = std::strtoull(std::string(item).c_str(), nullptr, 10);
        commands.push_back(errno == ERANGE ? UINT64_MAX : std::uint64_t(value));
        // An item as long as the rest had no comma after it. For "12,7" the first item is 2 of 4
        // characters, and dropping 3 leaves "7".
        if (item.size() == rest.size())
            return commands;
        rest.remove_prefix(item.size() + 1);
    }
}

}
