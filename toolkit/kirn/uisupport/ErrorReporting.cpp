// Error reports as stop alerts, and the registered error interpreters.
#include "toolkit/kirn/uisupport/ErrorReporting.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/uisupport/Alert.h"

#include <vector>

namespace kirn::uisupport {

namespace {

// Shows error texts in stop alerts while counting those on screen, and keeps a list of callbacks
// that turn exceptions into such texts. The count is what ExecutingDeferredReportError answers
// from.
int reportsShowing = 0;

std::vector<ErrorInterpreter>& interpreters()
{
    static std::vector<ErrorInterpreter> registered;
    return registered;
}

struct ShowingReport {
    ShowingReport() { ++reportsShowing; }
    ~ShowingReport() { --reportsShowing; }
};

}

void ReportError(const std::u16string& text)
{
    if (text.empty())
        return;
    const app::App* application = app::App::GetApp();
    // Must live across Show: its destructor lowers the count even when Show throws. Counting keeps
    // nested reports right, as closing the inner of two leaves 1.
    const ShowingReport showing;
    Alert::Show(Alert::kTypeOk, Alert::kIconStop, application ? application->GetAppName() : std::u16string(), text);
}

bool ExecutingDeferredReportError() { return reportsShowing > 0; }

void RegisterErrorInterpreter(ErrorInterpreter interpreter)
{
    // An empty function would throw when InterpretError calls it.
    if (interpreter)
        interpreters().push_back(std::move(interpreter));
}

bool InterpretError(const std::exception& error, std::u16string& text)
{
    for (const ErrorInterpreter& interpreter : interpreters()) {
        // The first true ends the search, so earlier registrations take precedence.
        if (interpreter(error, text))
            return true;
    }
    return false;
}

}
