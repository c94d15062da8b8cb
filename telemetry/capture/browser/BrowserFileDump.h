// The text dump of the runs of a browser capture or trace file, as telemetry-dump writes it.
#pragma once

#include <ostream>
#include <string_view>

namespace telemetry {

enum class BrowserFileKind { none, rdpCapture, traceFile };

// By the path's last bytes, compared case-sensitively: ".rdp" first, then ".trace".
BrowserFileKind browserFileKind(std::string_view path);

// Opens the file as its kind says and writes each run's database and forest dump in run order;
// with several runs each is preceded by "=== run N: NAME ===" (N the run's index, NAME the name it
// carries). Returns 0, or 2 when the file is unparsable or of an unsupported version (the reason
// is on standard error).
int dumpBrowserFile(BrowserFileKind kind, const std::string& path, std::ostream& out);

}
