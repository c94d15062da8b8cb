// An output file that takes the checksum of the bytes written through it on their way.
#pragma once

#include "platform/fileops/FileOperations.h"
#include "platform/fileops/StreamChecksum.h"

namespace platform {

class ChecksummedOutput final : public OutputFile {
public:
    ChecksummedOutput(OutputFile& out, StreamChecksum& checksum) : out_(out), checksum_(checksum) {}

    // Bytes count once written.
    std::error_code write(const void* bytes, std::size_t count) override
    {
        const std::error_code error = out_.write(bytes, count);
        if (!error)
            checksum_.add(bytes, count);
        return error;
    }
    std::error_code sync() override { return out_.sync(); }
    std::error_code reserve(std::uint64_t length) override { return out_.reserve(length); }
    std::error_code resize(std::uint64_t length) override { return out_.resize(length); }
    std::error_code close() override { return out_.close(); }

private:
    OutputFile& out_;
    StreamChecksum& checksum_;
};

}
