// A stream's first frame: whether a run's database holds one, and a probe that decodes a stream's bytes until it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;
class TelemetryStreamDecoder;

// The database's frame list starts with the stream's start; a frame marker (or a made-up frame) adds to it.
bool holdsAFrame(const TelemetryDataBase& database);

// Decodes a stream's bytes, as a run would, into a scratch database of its own until a frame is there.
class FirstFrameProbe {
public:
    FirstFrameProbe();
    ~FirstFrameProbe();
    FirstFrameProbe(const FirstFrameProbe&) = delete;
    FirstFrameProbe& operator=(const FirstFrameProbe&) = delete;

    // Takes the stream's next bytes, from its first on; true once a frame is there. After malformed data it takes
    // no more: what was decoded before stands.
    bool feed(const std::uint8_t* bytes, std::size_t count);
    // The stream has ended: a value it cut short is read as the end of a file is.
    bool finish();
    bool found() const { return found_; }
    // A frame was found, or malformed data came first: more bytes change nothing.
    bool settled() const { return found_ || failed_; }

private:
    template <typename Step>
    bool decode(Step step);

    std::unique_ptr<TelemetryDataBase> database_;
    std::unique_ptr<TelemetryDataBaseBuilder> builder_;
    std::unique_ptr<TelemetryStreamDecoder> decoder_;
    bool found_ = false;
    bool failed_ = false;
};

}
