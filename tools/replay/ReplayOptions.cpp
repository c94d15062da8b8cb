// The command line of quelt3d-replay: options first, then the capture, the last command and the picture.
#include "tools/replay/ReplayOptions.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace replay {

// Parses the command line from left to right: options are taken while more arguments remain than
// the fixed tail needs, then the tail is read by position. Engine options are tried first, and
// their combinations with the others are checked once all options are known. Anything that does
// not fit gives no options at all, rather than a partial set.
const char* const kUsage =
    "usage: quelt3d-replay [--version V] [--transcode none|etc1|pvrtc4] [--wireframe] [--normal] [--standby-until F]\n"
    "                      [--software-stage] (CAPTURE N | --frame F CAPTURE) OUT.png\n"
    "       quelt3d-replay [--version V] [--transcode none|etc1|pvrtc4] [--wireframe]\n"
    "                      (--engine | --edit VERTEX.txt FRAGMENT.txt) CAPTURE N[,N...] OUT.png\n";

namespace {

std::optional<long long> wholeNumber(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // The end pointer catches trailing text such as "12x", and errno catches overflow. Empty text
    // needs its own test, because there the end pointer also stands on the terminator.
    if (*text == '\0' || *end != '\0' || errno != 0)
        return std::nullopt;
    return value;
}

// A command number: digits only; one past what 64 bits hold is past every capture's end.
std::optional<std::uint64_t> commandNumber(const char* text)
{
    // The digit test also keeps out signs, as strtoull would accept "-1" and wrap it to the
    // largest value.
    if (*text == '\0' || std::string_view(text).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    return errno == ERANGE ? UINT64_MAX : std::uint64_t(value);
}

std::optional<quelt3d::CompressedTextureFormat> transcodeFormat(std::string_view name)
{
    if (name == "none")
        return quelt3d::CompressedTextureFormat::none;
    if (name == "etc1")
        return quelt3d::CompressedTextureFormat::etc1;
    if (name == "pvrtc4")
        return quelt3d::CompressedTextureFormat::pvrtc4;
    return std::nullopt;
}

// Takes the option at argv[i] (and its value); false when it is not one.
bool takeOption(int argc, const char* const* argv, int& i, ReplayOptions& options)
{
    // An --edit without two values after it is not taken here and matches no option below, so it
    // is refused.
    if (takeEngineOption(argc, argv, i, options.engine))
        return true;
    const std::string_view option = argv[i];
    if (option == "--wireframe") {
        options.wireFrame = true;
        ++i;
        return true;
    }
    if (option == "--normal") {
        options.debugMode = false;
        ++i;
        return true;
    }
    if (option == "--software-stage") {
        options.softwareStage = true;
        ++i;
        return true;
    }
    // The options below all take a value, so argv[i + 1] must exist before it is read.
    if (i + 1 >= argc)
        return false;
    if (option == "--version") {
        const std::optional<long long> version = wholeNumber(argv[i + 1]);
        // Checked while still 64 bits wide, since the cast to int would silently change a larger
        // number.
        if (!version || *version < INT_MIN || *version > INT_MAX)
            return false;
        options.version = int(*version);
    } else if (option == "--transcode") {
        const std::optional<quelt3d::CompressedTextureFormat> format = transcodeFormat(argv[i + 1]);
        if (!format)
            return false;
        options.transcode = *format;
    } else if (option == "--standby-until" || option == "--frame") {
        const std::optional<std::uint64_t> frame = commandNumber(argv[i + 1]);
        // Frame 0 is refused for both options.
        if (!frame || *frame == 0)
            return false;
        (option == "--frame" ? options.frame : options.standbyUntil) = *frame;
    } else {
        return false;
    }
    i += 2;
    return true;
}

}

// Options up to the capture, then the capture, N unless --frame stands in its place, and the picture.
std::optional<ReplayOptions> parseReplayOptions(int argc, const char* const* argv)
{
    ReplayOptions options;
    // The tail shrinks from three arguments to two once --frame is taken, so the loop's limit
    // moves. For "quelt3d-replay --frame 4 in out" argc is 5: i = 1 is below 2, the option moves i
    // to 3, and 3 is not below the new limit of 3.
    int i = 1;
    while (i < argc - (options.frame ? 2 : 3))
        if (!takeOption(argc, argv, i, options))
            return std::nullopt;
    // The engine replays a run as recorded, by command, on the device's own stage.
    if (options.engine.enabled && (options.frame || options.standbyUntil || options.softwareStage))
        return std::nullopt;
    // The last command stays 0 and its text empty here, as the frame stands in for them.
    if (options.frame) {
        if (i != argc - 2)
            return std::nullopt;
        options.capture = argv[i];
        options.picture = argv[i + 1];
        return options;
    }
    // An option's value can reach into the tail: "--version 3 in out" moves i to 3 where 2 is
    // needed, so it is refused.
    if (i != argc - 3)
        return std::nullopt;
    // The engine always replays in debug mode.
    if (options.engine.enabled && !options.debugMode)
        return std::nullopt;
    if (options.engine.enabled) {
        std::optional<std::vector<std::uint64_t>> commands = commandList(argv[i + 1]);
        if (!commands)
            return std::nullopt;
        options.engine.commands = std::move(*commands);
    }
    // For the list "3,7" the last command is 7; back() is valid because commandList gives no empty
    // list. Without the engine a list is refused, as the comma is not a digit.
    const std::optional<std::uint64_t> last =
        options.engine.enabled ? options.engine.commands.back() : commandNumber(argv[i + 1]);
    if (!last)
        return std::nullopt;
    options.capture = argv[i];
    options.lastCommand = *last;
    options.lastCommandText = argv[i + 1];
    options.picture = argv[i + 2];
    return options;
}

}
