// Opening a browser run over the page's remote-debugging WebSocket.
#pragma once

#include <string>

namespace telemetry {

// Creates the run, its ".rdp" capture file and its client, and connects. The scripts learn of the
// run when the connection opens; nothing reaches them when it fails. Refused while the process is
// over its memory limit ("memoryLimitReached_OpenRefused" for run -1).
void openBrowserSession(const std::string& debuggerUrl, const std::string& title, const std::string& pageUrl);

}
