// Console output to the console log.
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

namespace qelworkspace::sharedui {

ConsolePanel* ConsolePanel::GetInstance()
{
    static ConsolePanel panel;
    return &panel;
}

void ConsolePanel::PostBuffer(std::string_view text)
{
    // A line that never ends is written in pieces rather than kept without bound.
    constexpr size_t kLongestLine = 64 * 1024;
    pending_.append(text);
    while (pending_.size() > kLongestLine && pending_.find('\n') == std::string::npos) {
        qelcore::utility::WriteConsoleLogLine(pending_.substr(0, kLongestLine));
        pending_.erase(0, kLongestLine);
    }
    for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        qelcore::utility::WriteConsoleLogLine(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

}
