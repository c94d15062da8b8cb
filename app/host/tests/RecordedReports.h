// The user's reports made while a test runs, in place of the program's sink.
#pragma once

#include "app/host/ErrorReports.h"

#include <string>
#include <vector>

namespace pelisca::testing {

// The reports made while it lives; the serious error is reported to it once.
class RecordedReports {
public:
    RecordedReports()
    {
        SetReportSink([this](const std::u16string& text) { texts.push_back(text); });
    }
    ~RecordedReports() { SetReportSink({}); }
    RecordedReports(const RecordedReports&) = delete;
    RecordedReports& operator=(const RecordedReports&) = delete;

    std::vector<std::u16string> texts;
};

inline const std::u16string seriousReport = u"Oops! Something broke. Please save your work and restart Pelisca.\n";
inline const std::u16string outOfMemoryReport =
    u"Your computer has run out of memory. Please close Pelisca, and upgrade your computer.\n";

}
