// What a replay knows of its render targets: their sizes, which hold a picture, and where drawing goes.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace quelt3d::commands {
class Command3D;
}

namespace telemetry {

class ReplayTargets {
public:
    struct Entry {
        int32_t width = 0;
        int32_t height = 0;
        bool cube = false;
        bool hasContent = false;
    };

    ReplayTargets() { reset(); }

    // Back to a fresh context: drawing into the back buffer, which has no size yet.
    void reset();
    // Notes what a command about to replay does to the targets.
    void note(const quelt3d::commands::Command3D& command);
    // The last command noted was a present (noted or skipped).
    void setLastWasPresent(bool present) { lastWasPresent_ = present; }

    // The entry of the current target, made empty when absent.
    const Entry& current();
    // The current target has a picture to read.
    bool hasPicture();
    // -1 after a present, else the low 32 bits of the current texture number (0 the back buffer).
    int32_t resultTarget() const;
    // The cube face drawn into, -1 for any other target.
    int32_t resultSurface();
    uint64_t currentTarget() const { return currentTarget_; }

private:
    Entry& entry(uint64_t texture) { return entries_[texture]; }

    std::unordered_map<uint64_t, Entry> entries_;
    uint64_t currentTarget_ = 0;
    uint32_t surface_ = 0;
    bool lastWasPresent_ = false;
    bool backBufferShown_ = false;
};

}
