// Files on std::filesystem.
#include "toolkit/qelcore/filesupport/File.h"

#include "toolkit/qelcore/filesupport/FileTime.h"
#include "toolkit/qelcore/utility/Strings.h"


namespace fs = std::filesystem;

namespace qelcore::filesupport {

// Wraps a path and asks the file system anew at each call, with no handle kept open. Queries
// answer a failure with a plain value such as false or -1, while Delete throws.
File::File(const std::u16string& path) : path_(utility::UTF16to8(path)) {}

std::u16string File::FullPath() const
{
    std::error_code error;
    const fs::path full = fs::absolute(path_, error);
    return utility::UTF8to16((error ? path_ : full).string());
}

std::u16string File::GetName() const { return utility::UTF8to16(path_.filename().string()); }

bool File::Exists() const
{
    std::error_code error;
    return fs::is_regular_file(path_, error);
}

bool File::IsReadOnly() const
{
    std::error_code error;
    const fs::perms perms = fs::status(path_, error).permissions();
    // Looks at the permission bits and not at who is asking: mode 0444 is read-only, 0644 is not.
    return !error && Exists() && (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

int64_t File::Size() const
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path_, error);
    // The -1 tells a failure apart from the 0 of an empty file.
    return error ? -1 : static_cast<int64_t>(size);
}

boost::posix_time::ptime File::Modified() const { return Exists() ? ModificationTime(path_) : boost::posix_time::ptime(); }

void File::Delete() const
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link can be deleted although Exists
    // denies it. A folder is refused here, since fs::remove would take an empty one.
    if (!fs::is_regular_file(fs::symlink_status(path_, error)) && !fs::is_symlink(fs::symlink_status(path_, error)))
        throw FileException("no such file: " + path_.string());
    if (!fs::remove(path_, error) || error)
        throw FileException("cannot remove " + path_.string() + ": " + error.message());
}

}
