// The framework's error reports: a modal stop alert per report, and interpreters that turn exceptions into report texts.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kirn::uisupport {

// Shows the text in a modal stop alert over the main window, titled with the application's name;
// the dialog responder answers it when one is set. An empty text shows nothing.
void ReportError(const std::u16string& text);

// True while ReportError shows its alert: work that must not run under a report (the idle tick) asks.
bool ExecutingDeferredReportError();

// An interpreter gives the text to report for an exception it knows (true; an empty text for one the
// user is not to see) and leaves the text alone for others (false).
using ErrorInterpreter = std::function<bool(const std::exception& error, std::u16string& text)>;
void RegisterErrorInterpreter(ErrorInterpreter interpreter);
// Asks the registered interpreters in the order they came; false when none knew the exception.
bool InterpretError(const std::exception& error, std::u16string& text);

}
