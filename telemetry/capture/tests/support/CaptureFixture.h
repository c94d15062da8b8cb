// A listener serving real connections on an ephemeral port of 127.0.0.1, with the recorded pump and their runs.
#pragma once

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/Server.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/RunProbes.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {

// Runs each test against a live server that hands its connections to Worker::start. The
// constructor returns once the port is known, and the destructor stops the server, waits for the
// connections, then closes the runs and restores the limits. A test can wait for a recorded event,
// read a run's capture file back and dump a reference database to compare against.
class CaptureFixture : public ::testing::Test {
protected:
    CaptureFixture()
    {
        server.start();
        port = server.waitUntilListening();
    }

    ~CaptureFixture() override
    {
        server.stop();
        Worker::waitForAllConnections();
        RunListGuard guard(true);
        guard.list().closeAllRuns();
        // The limits outlive the fixture, so a lowered one would carry over into the next test.
        setDataLimit(defaultDataLimit);
        setMemoryLimit(defaultMemoryLimit);
    }

    bool waitForEvent(std::int32_t run, const std::string& event, const std::string& value = "none")
    {
        // The match is on text: run 3 with "activityChange" waits for "event 3 activityChange
        // none".
        return pump.waitFor("event " + std::to_string(run) + " " + event + " " + value);
    }

    bool waitForEnd(std::int32_t run) { return waitForEvent(run, "activityChange"); }

    static std::vector<std::uint8_t> captureOf(std::int32_t run)
    {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        // An unknown run gives an empty vector, as does a file that can't be opened.
        if (!guard.run())
            return {};
        std::ifstream file(guard.run()->path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The dump of a database of that run decoded from the stream in one piece.
    static std::string referenceDumpOf(const std::vector<std::uint8_t>& stream, std::int32_t run)
    {
        TelemetryDataBase database(run);
        {
            // The inner block destroys the decoder, then the builder, before the database is
            // dumped.
            TelemetryDataBaseBuilder builder(database, false);
            TelemetryStreamDecoder decoder(database.strings, builder);
            decoder.feed(stream.data(), stream.size());
            decoder.finish();
        }
        std::ostringstream text;
        writeCaptureDatabaseText(database, text);
        return text.str();
    }

    static std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t count)
    {
        // `count` must not exceed the size of `bytes`, or the end iterator is invalid.
        return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
    }

    PumpRecorder pump;
    // Declared after `pump`, so it is destroyed first. Port 0 lets the system pick a free one.
    Server server{0, false, &Worker::start};
    std::uint16_t port = 0;
};

}
