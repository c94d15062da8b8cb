// Reports through the sink, localised by the installed localizer.
#include "app/host/ErrorReports.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/unicode/Utf16.h"
#include "toolkit/qelcore/config/Localizer.h"

#include <set>

namespace pelisca {

namespace {

constexpr const char* seriousErrorKey =
    "$$$/tavrel/app/Log/SeriousErrorDialogMessage=Oops! Something broke. Please save your work and restart Pelisca.\n";
constexpr const char* outOfMemoryKey =
    "$$$/tavrel/app/Log/OutOfMemoryDialogMessage=Your computer has run out of memory. Please close Pelisca, and "
    "upgrade your computer.\n";

// Main thread only, as the reports are.
bool seriousErrorShown = false;

void logReport(const std::u16string& text)
{
    platform::WriteConsoleLogLine("Report: " + platform::utf16ToUtf8(text));
}

ReportSink& sink()
{
    static ReportSink installed = logReport;
    return installed;
}

// The texts whose report is open: an alert runs an event loop of its own, in which more reports may come.
std::set<std::u16string>& showing()
{
    static std::set<std::u16string> texts;
    return texts;
}

// One report of a text at a time; a repeat while it is open goes to the console log only.
void report(const std::string& key)
{
    const std::u16string text = qelcore::config::Localizer::Get()->GetLocalizedString(key);
    if (!showing().insert(text).second) {
        platform::WriteConsoleLogLine("Report (repeated while its alert is open): " + platform::utf16ToUtf8(text));
        return;
    }
    struct Closed {
        const std::u16string& text;
        ~Closed() { showing().erase(text); }
    } closed{text};
    const ReportSink current = sink();  // a sink may replace itself
    current(text);
}

}

void SetReportSink(ReportSink replacement)
{
    sink() = replacement ? std::move(replacement) : logReport;
    seriousErrorShown = false;
}

void ShowSeriousErrorDialog()
{
    if (seriousErrorShown)
        return;
    report(seriousErrorKey);
    seriousErrorShown = true;
}

void ShowOutOfMemoryDialog()
{
    report(outOfMemoryKey);
}

void ReportLocalizedError(const std::string& key)
{
    report(key);
}

}
