// What may stand under the name of a capture's loss record besides a record of that capture, for the tests that show
// a capture then opens as one without a record, at once.
#pragma once

#include "telemetry/capture/CaptureLossRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace telemetry::testing {

struct LossRecordOccupant {
    const char* what;
    // Puts it under the record's name of the capture, which exists; files it needs beside go into the same folder.
    std::function<void(const std::filesystem::path& capture)> make;
};

// A record that would describe the capture as it is.
inline void writeTrueLossRecord(const std::filesystem::path& capture)
{
    CaptureLoss loss;
    loss.bytesKept = 1;
    loss.bytesReceived = std::filesystem::file_size(capture) + 4000;
    if (const std::error_code error = writeCaptureLossRecord(capture, loss))
        throw std::system_error(error, "writeCaptureLossRecord");
}

// The true record moved to `name` beside the capture.
inline std::filesystem::path trueLossRecordAt(const std::filesystem::path& capture, const std::string& name)
{
    writeTrueLossRecord(capture);
    const std::filesystem::path moved = capture.parent_path() / name;
    std::filesystem::rename(captureLossRecordPath(capture), moved);
    return moved;
}

// A named pipe nobody writes to: opening it to read waits for a writer.
inline void makeLossRecordPipe(const std::filesystem::path& capture)
{
    if (::mkfifo(captureLossRecordPath(capture).c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo");
}

inline std::vector<LossRecordOccupant> lossRecordOccupants(std::uint32_t seed)
{
    namespace fs = std::filesystem;
    return {
        {"a named pipe without a writer", makeLossRecordPipe},
        {"a folder", [](const fs::path& capture) { fs::create_directory(captureLossRecordPath(capture)); }},
        {"a link to a device", [](const fs::path& capture) {
             fs::create_symlink("/dev/zero", captureLossRecordPath(capture));
         }},
        {"a link to a true record", [](const fs::path& capture) {
             fs::create_symlink(trueLossRecordAt(capture, "linked record"), captureLossRecordPath(capture));
         }},
        {"a true record grown to a sparse GiB", [](const fs::path& capture) {
             writeTrueLossRecord(capture);
             fs::resize_file(captureLossRecordPath(capture), std::uintmax_t(1) << 30);
         }},
        {"garbage", [seed](const fs::path& capture) {
             std::mt19937 random(seed);
             std::string bytes(std::uniform_int_distribution<std::size_t>(1, 1024)(random), '\0');
             for (char& byte : bytes)
                 byte = char(random());
             std::ofstream(captureLossRecordPath(capture), std::ios::binary) << bytes;
         }},
        {"a record of another capture", [](const fs::path& capture) {
             const fs::path other = capture.parent_path() / "other capture";
             std::ofstream(other, std::ios::binary) << std::string(fs::file_size(capture) + 1, 'x');
             writeTrueLossRecord(other);
             fs::rename(captureLossRecordPath(other), captureLossRecordPath(capture));
         }},
    };
}

// Clears the record's name and what the occupants put beside it.
inline void clearLossRecordName(const std::filesystem::path& capture)
{
    std::filesystem::remove_all(captureLossRecordPath(capture));
    std::filesystem::remove(capture.parent_path() / "linked record");
    std::filesystem::remove(capture.parent_path() / "other capture");
}

// Ends a wait on a named pipe under the record's name, as a writer that opens and closes it would.
inline void releaseWaitOnLossRecord(const std::filesystem::path& capture)
{
    const int writer = ::open(captureLossRecordPath(capture).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
}

}
