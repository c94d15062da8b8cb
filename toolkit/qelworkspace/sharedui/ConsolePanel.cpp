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
    pending_.append(text);
    for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        qelcore::utility::WriteConsoleLogLine(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

}
