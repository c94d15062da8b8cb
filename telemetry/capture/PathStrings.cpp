// Paths are UTF-8 on this platform.
#include "telemetry/capture/PathStrings.h"

#include "platform/unicode/Utf16.h"

namespace telemetry {

// Passes text through the UTF-16 and UTF-8 converters, since a path's native string here consists
// of bytes.
std::filesystem::path toPathString(const std::u16string& text)
{
    return platform::utf16ToUtf8(text);
}

std::u16string pathToWideString(const std::filesystem::path& path)
{
    return platform::utf8ToUtf16(path.native());
}

}
