// Captures that could not be kept among the recovered ones: set aside where no later start tries again, told once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace telemetry {

// The folder inside the live-capture folder that holds them.
constexpr const char* notKeptFolderName = "Not Kept";

struct CaptureNotKept {
    std::filesystem::path path;  // where it is now
    std::string reason;
};

// Moves the capture into the folder of those not kept (where it stays whole; a failure leaves it where it was) and
// notes it, with the reason, for the user.
void setCaptureAside(const std::filesystem::path& capture, const std::string& reason);

// The captures set aside since the last call, in the order they were.
std::vector<CaptureNotKept> takeCapturesNotKept();

}
