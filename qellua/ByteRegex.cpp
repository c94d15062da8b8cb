// Regular expressions on byte strings over Boost.Regex.
#include "qellua/ByteRegex.h"

#include <boost/regex.hpp>

#include <exception>
#include <iterator>

namespace qellua {

namespace {

// Runs Boost.Regex on byte strings and turns its exceptions into a false result with a text.
// Searching and replacing do all their work inside Guarded, compiling included, so a bad pattern
// and a search given up as too complex are reported the same way. Both use the one expression that
// Compile keeps per thread, which needs no lock; its reference is good until that thread compiles
// another pattern.
template <typename Work>
bool Guarded(std::string& error, Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

// The last pattern compiled stays compiled: scripts call with one pattern over many strings.
const boost::regex& Compile(std::string_view pattern)
{
    thread_local std::string lastPattern;
    thread_local boost::regex lastExpression;
    // The empty test makes a thread's first call compile, whatever the pattern.
    if (lastExpression.empty() || pattern != lastPattern) {
        lastExpression = boost::regex(pattern.begin(), pattern.end(), boost::regex::perl);
        // Set only after compiling has succeeded: a pattern that throws leaves the old pair
        // matching.
        lastPattern = pattern;
    }
    return lastExpression;
}

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}

bool SearchBytes(std::string_view text, std::string_view pattern, std::optional<ByteMatch>& found, std::string& error)
{
    return Guarded(error, [&] {
        const boost::regex& expression = Compile(pattern);
        boost::match_results<std::string_view::const_iterator> match;
        // An empty match still sets found, with length 0. Searching "aab" for "b" gives position
        // 2, length 1.
        if (boost::regex_search(text.begin(), text.end(), match, expression))
            found = ByteMatch{static_cast<size_t>(match[0].first - text.begin()), static_cast<size_t>(match[0].length())};
    });
}

bool ReplaceBytes(std::string_view text, std::string_view pattern, std::string_view format, bool all,
                  std::string& output, std::string& error)
{
    return Guarded(error, [&] {
        const boost::regex& expression = Compile(pattern);
        const auto flags = all ? boost::format_default : boost::format_first_only;
        // The result is appended as it is made, so output keeps what it held and may have part of
        // the result after a failure.
        boost::regex_replace(std::back_inserter(output), text.begin(), text.end(), expression, std::string(format),
                             flags);
    });
}

std::string_view TrimBytes(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && IsCSpace(text[first]))
        ++first;
    size_t end = text.size();
    // For text that is all white space first has reached the size, so this loop stops at once and
    // the view is empty.
    while (end > first && IsCSpace(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

}
