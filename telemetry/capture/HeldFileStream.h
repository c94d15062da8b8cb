// A file given to be loaded, held open and read through a copy of its descriptor; or why it could not be opened.
#pragma once

#include "telemetry/capture/TelemetryFileLoadHost.h"

#include "platform/fileops/HeldFile.h"

#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <istream>
#include <memory>

namespace telemetry {

// The bytes read are the held file's, whatever becomes of its name meanwhile; the stream does not wait on a named pipe
// or a device, which are refused as no regular file.
class HeldFileStream {
public:
    // The regular file the name leads to, links followed. None when it cannot be opened: the reason is logged and
    // handed to the host, which tells the user.
    static std::unique_ptr<HeldFileStream> open(const std::filesystem::path& path, TelemetryFileLoadHost& host);

    HeldFileStream(const HeldFileStream&) = delete;
    HeldFileStream& operator=(const HeldFileStream&) = delete;

    std::istream& stream() { return stream_; }
    // The file held; a run may take it.
    platform::HeldFile& held() { return held_; }
    // Ends the reading; the file stays held.
    void close() { buffer_.close(); }

private:
    HeldFileStream(platform::HeldFile held, int reading);

    platform::HeldFile held_;
    __gnu_cxx::stdio_filebuf<char> buffer_;
    std::istream stream_;
};

}
