// Loading browser capture and trace files in tests: files written under the test's TMPDIR, the
// recorded pump, the runs' dumps, and every run closed at the end.
#pragma once

#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/browser/BrowserFileOpen.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/RunProvider.h"
#include "telemetry/capture/browser/WebkitClient_impl.h"
#include "telemetry/capture/tests/support/PumpRecorder.h"
#include "telemetry/capture/tests/support/RecordingProgressMonitor.h"
#include "telemetry/database/RunList.h"
#include "telemetry/decoding/CaptureDatabaseText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {

// Records the progress dialogs a load asks for and the runs it announces.
class RecordingLoadHost final : public TelemetryFileLoadHost {
public:
    std::u16string localize(std::string_view key) override
    {
        const std::string_view text = key.substr(key.find('=') + 1);
        return {text.begin(), text.end()};
    }
    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                                    const std::u16string& message) override
    {
        titles.push_back(title + u" " + message);
        auto created = std::make_unique<RecordingProgressMonitor>();
        created->canceled = cancel;
        created->onReport = onReport;
        return created;
    }
    void notifyScriptNewRun(int32_t run, panels::IProgressMonitor&) override { announced.push_back(run); }

    std::vector<std::u16string> titles;
    std::vector<int32_t> announced;
    bool cancel = false;
    std::function<void(double)> onReport;
};

class BrowserFixture : public ::testing::Test {
protected:
    ~BrowserFixture() override
    {
        WebkitClient_impl::waitForAllClientThreads();
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    static std::filesystem::path temporaryFile(const std::string& name)
    {
        const char* folder = std::getenv("TMPDIR");
        return std::filesystem::path(folder ? folder : "/tmp") / name;
    }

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
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The runs the open reported; the host keeps what it was asked.
    std::vector<int32_t> openRdp(const std::filesystem::path& path) { return open(path, &openRdpFile); }
    std::vector<int32_t> openTrace(const std::filesystem::path& path) { return open(path, &openTraceFile); }

    // The run's database and forest dump, empty for a closed run.
    static std::string dump(int32_t run)
    {
        RunGuard guard(static_cast<uint32_t>(run), false);
        if (!guard.run())
            return {};
        std::ostringstream out;
        writeCaptureDatabaseText(*guard.run()->database, out);
        return out.str();
    }

    static bool isOpen(int32_t run)
    {
        RunGuard guard(static_cast<uint32_t>(run), false);
        return guard.run() != nullptr;
    }

    // Reads the run's database under its shared lock.
    template <typename Reader>
    static void readRun(int32_t run, Reader reader)
    {
        RunGuard guard(static_cast<uint32_t>(run), false);
        ASSERT_NE(guard.run(), nullptr) << "run " << run << " is closed";
        reader(*guard.run()->database);
    }

    // "unparsableTelemetryData" and the other events the open posted.
    bool sawEvent(const std::string& event)
    {
        drainMainThreadPump();
        return pump.count(event) > 0;
    }

    PumpRecorder pump;
    RecordingLoadHost host;

private:
    using Open = void (*)(const std::u16string&, std::vector<int32_t>&, TelemetryFileLoadHost&);

    std::vector<int32_t> open(const std::filesystem::path& path, Open opener)
    {
        std::vector<int32_t> runs;
        opener(pathToWideString(path), runs, host);
        return runs;
    }
};

}
