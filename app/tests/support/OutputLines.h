// Reading a program's printed output in tests: its lines, their fields and its sections.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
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

// The lines of each section of an output, a section opening with a line "panel<TAB>NAME".
inline std::map<std::string, std::vector<std::string>> sectionsOf(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::vector<std::string>* section = nullptr;
    for (const std::string& line : linesOf(out)) {
        if (line.rfind("panel\t", 0) == 0)
            section = &sections[line.substr(6)];
        else if (section)
            section->push_back(line);
    }
    return sections;
}

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}
