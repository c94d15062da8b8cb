// Reading a program's printed output in tests: its lines and their fields.
#pragma once

#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace app::testing {

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fields between separators, a trailing empty one dropped; the last of at most `most` fields holds the rest of
// the line, separators and all.
inline std::vector<std::string> split(const std::string& line, char separator,
                                      size_t most = std::numeric_limits<size_t>::max())
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; fields.size() + 1 < most && std::getline(in, field, separator);)
        fields.push_back(field);
    if (std::string rest; fields.size() + 1 == most && std::getline(in, rest))
        fields.push_back(rest);
    return fields;
}

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}
