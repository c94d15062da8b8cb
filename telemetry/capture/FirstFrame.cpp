// Decoding a stream into a scratch database until its first frame starts.
#include "telemetry/capture/FirstFrame.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <exception>

namespace telemetry {

// Decodes stream bytes through a decoder and a builder into a scratch database and asks after each
// step whether a frame has appeared. The frame count must pass one, because the list's first entry
// stands for the stream's start. Both feed and finish run through decode, which stops calling the
// decoder once a frame is found or a step has thrown.
bool holdsAFrame(const TelemetryDataBase& database) { return database.getFrameCount() > 1; }

FirstFrameProbe::FirstFrameProbe()
    : database_(std::make_unique<TelemetryDataBase>(-1)),
      builder_(std::make_unique<TelemetryDataBaseBuilder>(*database_, false)),
      decoder_(std::make_unique<TelemetryStreamDecoder>(database_->strings, *builder_))
{
}

FirstFrameProbe::~FirstFrameProbe() = default;

bool FirstFrameProbe::feed(const std::uint8_t* bytes, std::size_t count)
{
    return decode([&] { decoder_->feed(bytes, count); });
}

bool FirstFrameProbe::finish()
{
    return decode([&] { decoder_->finish(); });
}

template <typename Step>
bool FirstFrameProbe::decode(Step step)
{
    if (found_ || failed_)
        return found_;
    try {
        step();
    } catch (const std::exception&) {
        failed_ = true;  // what was decoded before the fault stands
    }
    // Checked after a fault too, so a frame completed before the malformed bytes still counts, and
    // found_ and failed_ can both be true.
    found_ = holdsAFrame(*database_);
    return found_;
}

}
