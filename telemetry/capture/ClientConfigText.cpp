// Removing the password from the client configuration text.
#include "telemetry/capture/ClientConfigText.h"

namespace telemetry {

namespace {

// Copies a configuration text line by line, leaving out the lines whose key is exactly this one.
// The comparison is case-sensitive, and the lines that are kept stay byte for byte as they were.
constexpr std::string_view passwordKey = "TelemetryPassword";

// A line "key = value": the key is the text before "=" without surrounding blanks.
bool isPasswordLine(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view key = line.substr(0, equals);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!key.empty() && blank(key.front()))
        key.remove_prefix(1);
    while (!key.empty() && blank(key.back()))
        key.remove_suffix(1);
    return key == passwordKey;
}

}

std::string withoutPassword(std::string_view configuration)
{
    std::string kept;
    kept.reserve(configuration.size());
    while (!configuration.empty()) {
        const std::size_t end = configuration.find('\n');
        // The newline belongs to its line, so a dropped line leaves no blank one behind; a last
        // line without a newline runs to the end of the text.
        const std::size_t length = end == std::string_view::npos ? configuration.size() : end + 1;
        const std::string_view line = configuration.substr(0, length);
        if (!isPasswordLine(line))
            kept.append(line);
        configuration.remove_prefix(length);
    }
    return kept;
}

}
