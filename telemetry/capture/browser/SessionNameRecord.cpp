// The synthetic timeline record that gives a browser run the page's URL and title as its names.
#include "telemetry/capture/browser/SessionNameRecord.h"

#include "telemetry/capture/browser/BrowserText.h"

namespace telemetry {

namespace {

// At most the length of a name, not cutting a UTF-8 sequence.
std::string_view cutName(std::string_view text)
{
    if (text.size() <= maxBrowserTextLength)
        return text;
    std::size_t end = maxBrowserTextLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}

void appendJsonEscaped(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string sessionNameRecord(std::string_view title, std::string_view pageUrl)
{
    std::string text = "{\"method\":\"Timeline.eventRecorded\",\"params\":{\"record\":{\"startTime\":0,\"endTime\":0,"
                       "\"children\":[";
    text += "{\"startTime\":0, \"type\": \"name\", \"data\": {\"data\":\"";
    appendJsonEscaped(text, cutName(pageUrl));
    text += "\"} }, {\"startTime\":0, \"type\": \"displayname\", \"data\": {\"data\":\"";
    appendJsonEscaped(text, cutName(title));
    text += "\"} } ] } } }";
    return text;
}

}
