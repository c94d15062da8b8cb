// The synthetic timeline record that gives a browser run the page's URL and title as its names.
#pragma once

#include <string>
#include <string_view>

namespace telemetry {

// Title and URL are written as JSON strings; each is first cut to the length a name may have.
std::string sessionNameRecord(std::string_view title, std::string_view pageUrl);

// The text as the contents of a JSON string: quotes, backslashes and control characters escaped.
void appendJsonEscaped(std::string& out, std::string_view text);

}
