// The user's reports of errors: the serious error (once per run), running out of memory, and localised texts.
#pragma once

#include <functional>
#include <string>

namespace pelisca {

// Where reports go: the program shows them in an alert; by default each is the log line "Report: TEXT".
// The program installs its sink once; each sink gets the serious-error message once. A text reported again while
// its report is still open (its alert's event loop runs) is only written to the console log.
using ReportSink = std::function<void(const std::u16string& text)>;
void SetReportSink(ReportSink sink);

// The serious-error message, reported the first time only (the flag is set once the report returns).
void ShowSeriousErrorDialog();
// The out-of-memory message, every time.
void ShowOutOfMemoryDialog();
// The localised text of a "$$$/" key.
void ReportLocalizedError(const std::string& key);

}
