// Whether a capture holds anything to look at: for a runtime's, a frame.
#pragma once

#include <cstdint>
#include <filesystem>

namespace telemetry {

constexpr std::uintmax_t frameProbeLength = std::uintmax_t(16) << 20;

// True when the capture's stream, decoded as a file is loaded, starts a frame; read only up to that frame's start.
// Nothing is thrown away unseen: a stream that starts none within its first `frameProbeLength` bytes, or a file that
// cannot be opened, counts as holding one. Malformed data counts for what was decoded before it.
bool captureHoldsAFrame(const std::filesystem::path& capture);

// Whether a capture left behind is worth offering: a browser session's (".rdp") when it is not empty, a runtime's
// when it holds a frame.
bool captureWorthKeeping(const std::filesystem::path& capture);

// Removes a capture left behind that is not worth keeping, and the record of its cut, with a line in the console log;
// true when it was one.
bool removedAsNotWorthKeeping(const std::filesystem::path& capture);

}
