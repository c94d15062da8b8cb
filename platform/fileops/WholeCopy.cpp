// Whole copies: an unnamed file that is linked in once it holds every byte.
#include "platform/fileops/WholeCopy.h"

#include "platform/descriptors/Descriptor.h"
#include "platform/fileops/FileOperations.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::size_t sendPiece = std::size_t(1) << 24;

std::error_code lastError() { return {errno, std::system_category()}; }

// The copy's file in the target's folder until it takes the target's name: without a name where the file system
// allows, else under a hidden name that goes away with it unless it was placed.
class StagedFile {
public:
    StagedFile(const fs::path& to, std::error_code& error) : descriptor_(openUnnamed(to.parent_path(), error))
    {
        if (descriptor_ >= 0 || error)
            return;
        std::string name = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
        descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor_ < 0)
            error = lastError();
        else
            hidden_ = name;
    }
    ~StagedFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!hidden_.empty())
            ::unlink(hidden_.c_str());
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int get() const { return descriptor_; }

    // Gives the file the name `to`; false, with no error, when something has it.
    bool place(const fs::path& to, std::error_code& error)
    {
        const int result = hidden_.empty() ? linkUnnamed(to)
                                           : ::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, to.c_str(),
                                                         RENAME_NOREPLACE);
        if (result != 0) {
            if (errno != EEXIST)
                error = lastError();
            return false;
        }
        hidden_.clear();
        return true;
    }

private:
    // -1 with no error where the file system makes no unnamed files.
    static int openUnnamed(const fs::path& folder, std::error_code& error)
    {
        const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR)
            error = lastError();
        return descriptor;
    }

    int linkUnnamed(const fs::path& to) const
    {
        if (::linkat(descriptor_, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno == EEXIST)
            return -1;
        // Without the right to link by descriptor: through the process's view of its descriptors.
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
    }

    int descriptor_;
    fs::path hidden_;
};

// Room for `size` bytes, asked for before any is written; file systems that cannot say are let be.
std::error_code reserve(int descriptor, off_t size)
{
    if (size == 0 || ::fallocate(descriptor, 0, 0, size) == 0 || errno == EOPNOTSUPP)
        return {};
    return lastError();
}

// From the first byte of `in` to its end, its own position left where it was.
std::error_code sendAll(int in, int out)
{
    for (off_t offset = 0;;) {
        const ssize_t sent = ::sendfile(out, in, &offset, sendPiece);
        if (sent == 0)
            return {};
        if (sent < 0 && errno != EINTR)
            return lastError();
    }
}

// The copied bytes on the disk before the copy takes its name.
std::error_code fill(int in, int out, off_t size)
{
    std::error_code error = reserve(out, size);
    if (!error)
        error = sendAll(in, out);
    if (!error && ::fsync(out) != 0)
        error = lastError();
    return error;
}

}

bool copyWhole(const fs::path& from, const fs::path& to, std::error_code& error)
{
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        error = lastError();
        return false;
    }
    return copyWhole(in.get(), to, error);
}

bool copyWhole(int from, const fs::path& to, std::error_code& error)
{
    error.clear();
    struct stat status {};
    if (::fstat(from, &status) != 0) {
        error = lastError();
        return false;
    }
    StagedFile copy(to, error);
    if (error)
        return false;
    error = fill(from, copy.get(), status.st_size);
    if (error || !copy.place(to, error))
        return false;
    std::error_code unsynced;  // the copy is whole under its name; the folder's sync only hastens that to the disk
    systemFileOperations().sync(to.parent_path(), unsynced);
    return true;
}

}
