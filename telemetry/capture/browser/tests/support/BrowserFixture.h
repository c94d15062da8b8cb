// Loading browser capture and trace files in tests: files under TMPDIR, the recorded pump, runs closed at the end.
#pragma once

#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/browser/BrowserFileOpen.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/RunProvider.h"
#include "telemetry/capture/browser/WebkitClient_impl.h"
#include "telemetry/capture/tests/support/RecordingLoadHost.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/RunProbes.h"
#include "telemetry/database/RunList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace telemetry::testing {

// Gives browser tests a way to write capture files, open them and inspect the resulting runs. A
// test typically builds bytes, writes them under the temporary folder, opens the path and reads
// the runs whose numbers come back. The pump and host members live as long as the test and gather
// what the opens post and ask.
class BrowserFixture : public ::testing::Test {
protected:
    ~BrowserFixture() override
    {
        // Client threads finish before the runs are closed, so none is still working on a run
        // then. Both steps happen in the destructor's body, while the pump and host members still
        // exist.
        WebkitClient_impl::waitForAllClientThreads();
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    static std::filesystem::path temporaryFile(const std::string& name)
    {
        const char* folder = std::getenv("TMPDIR");
        return std::filesystem::path(folder ? folder : "/tmp") / name;
    }

    // Builds a capture in memory: the file header, then each message behind a record header made
    // from its byte length. An empty list gives the file header alone.
    static std::string rdpBytes(const std::vector<std::string>& messages)
    {
        std::string bytes(rdpHeader);
        for (const std::string& message : messages) {
            const auto header = rdpRecordHeader(static_cast<uint32_t>(message.size()));
            bytes.append(header.begin(), header.end());
            bytes += message;
        }
        return bytes;
    }

    static std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = temporaryFile(name);
        // The unnamed stream is closed at the end of this statement, so the bytes are written out
        // before the path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators keep whitespace, which formatted reading would skip. A file that
        // cannot be opened reads as an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The runs the open reported; the host keeps what it was asked.
    std::vector<int32_t> openRdp(const std::filesystem::path& path)
    {
        std::vector<int32_t> runs;
        openRdpFile(pathToWideString(path), runs, host);
        return runs;
    }
    // `unreadEnd` keeps why the trace's end was not loaded.
    std::vector<int32_t> openTrace(const std::filesystem::path& path)
    {
        std::vector<int32_t> runs;
        unreadEnd = openTraceFile(pathToWideString(path), runs, host);
        return runs;
    }

    // Reads the run's database under its shared lock.
    template <typename Reader>
    static void readRun(int32_t run, Reader reader)
    {
        // The guard lives until the reader returns, so the database reference must not be kept
        // beyond the call. The assertion below leaves only this function: the test goes on with
        // the reader never called.
        RunGuard guard(static_cast<uint32_t>(run), false);
        ASSERT_NE(guard.run(), nullptr) << "run " << run << " is closed";
        reader(*guard.run()->database);
    }

    // "unparsableTelemetryData" and the other events the open posted.
    bool sawEvent(const std::string& event)
    {
        // Drained first, so that events still queued are counted too.
        drainMainThreadPump();
        return pump.count(event) > 0;
    }

    PumpRecorder pump;
    RecordingLoadHost host;
    std::string unreadEnd;
};

}
