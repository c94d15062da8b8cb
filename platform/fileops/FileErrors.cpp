// File error category and the test for a file held by another process.
#include "platform/fileops/FileErrors.h"

#include <string>

namespace platform {

namespace {

// Gives FileError its own error category, so that its values travel as ordinary std::error_code
// and compare with codes from the system. The in-use test accepts both kinds.
class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "platform.file"; }
    std::string message(int value) const override
    {
        if (static_cast<FileError>(value) == FileError::inUse)
            return "The process cannot access the file because it is being used by another process.";
        return "Unknown file error";
    }
};

}

const std::error_category& fileErrorCategory()
{
    // Categories compare by address, so every code must refer to this one object.
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error)
{
    return {static_cast<int>(error), fileErrorCategory()};
}

bool isFileInUse(const std::error_code& error)
{
    // The errc comparisons match by condition, so a system code holding ETXTBSY or EBUSY counts
    // too.
    return error == FileError::inUse || error == std::errc::text_file_busy
        || error == std::errc::device_or_resource_busy;
}

}
