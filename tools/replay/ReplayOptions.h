// The command line of quelt3d-replay.
#pragma once

#include "quelt3d/ReplayContext.h"
#include "tools/replay/EngineOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace replay {

struct ReplayOptions {
    int version = 17;
    quelt3d::CompressedTextureFormat transcode = quelt3d::CompressedTextureFormat::none;
    bool wireFrame = false;
    bool debugMode = true;
    std::string capture;
    std::uint64_t lastCommand = 0;  // replay commands 1 to this one
    std::string lastCommandText;    // as given, which may be past what 64 bits hold
    std::string picture;
    EngineOptions engine;
    std::optional<std::uint64_t> standbyUntil;  // decode in 3D standby until this frame starts
    std::optional<std::uint64_t> frame;         // replay up to this frame's last present instead of a command
    bool softwareStage = false;
};

extern const char* const kUsage;

// The options of `argv`, or nothing when they do not follow the usage.
std::optional<ReplayOptions> parseReplayOptions(int argc, const char* const* argv);

}
