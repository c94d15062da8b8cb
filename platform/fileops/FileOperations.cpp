// File operations on Linux.
#include "platform/fileops/FileOperations.h"

#include "platform/fileops/DescriptorCopy.h"
#include "platform/fileops/ReplacedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

// Implements the file operations over POSIX calls and std::filesystem. Creating or opening a file
// yields a PosixOutputFile that owns the descriptor; copies across file systems and plain copies
// share copyFile, which writes through the same class. Failures are returned as error codes, taken
// from errno before any further call can change it.
OutputFile::~OutputFile() = default;
FileOperations::~FileOperations() = default;

namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

// Owns its descriptor from construction until close, after which it is -1 and writing gives
// bad_file_descriptor. The destructor closes too but drops the result, so a caller who needs to
// know of a failed close must call close itself.
class PosixOutputFile final : public OutputFile {
public:
    explicit PosixOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~PosixOutputFile() override { close(); }

    std::error_code write(const void* bytes, std::size_t count) override
    {
        if (descriptor_ < 0)
            return std::make_error_code(std::errc::bad_file_descriptor);
        const char* next = static_cast<const char*>(bytes);
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next pass offers the
        // remaining 5904 from where it stopped. An interrupted call is repeated with nothing
        // advanced.
        while (count > 0) {
            const ssize_t written = ::write(descriptor_, next, count);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return lastError();
            }
            next += written;
            count -= static_cast<std::size_t>(written);
        }
        return {};
    }

    std::error_code sync() override { return ::fsync(descriptor_) == 0 ? std::error_code() : lastError(); }

    std::error_code reserve(std::uint64_t length) override
    {
        // posix_fallocate rejects a length of 0 with EINVAL, so an empty reservation is answered
        // here.
        if (length == 0)
            return {};
        // The function returns its error number instead of setting errno; starting with EINTR
        // makes the loop run at least once, and a final 0 becomes a code meaning success.
        int result = EINTR;
        while (result == EINTR)
            result = ::posix_fallocate(descriptor_, 0, static_cast<off_t>(length));
        return {result, std::system_category()};
    }

    std::error_code resize(std::uint64_t length) override
    {
        return ::ftruncate(descriptor_, static_cast<off_t>(length)) == 0 ? std::error_code() : lastError();
    }

    std::error_code close() override
    {
        if (descriptor_ < 0)
            return {};
        const int result = ::close(descriptor_);
        // Linux gives up the descriptor even when close reports an error, so it must not be closed
        // again: the number may already belong to another file.
        descriptor_ = -1;
        return result == 0 ? std::error_code() : lastError();
    }

private:
    int descriptor_;
};

// The bytes `in` reads written to `out`, which is then closed; the first failure as the system gave it.
std::error_code copyAndClose(int in, int out)
{
    PosixOutputFile file(out);
    const std::error_code error = copyToEnd(in, file);
    const std::error_code closed = file.close();
    // A copy error comes before a close error, but the close result still counts, since some file
    // systems report a failed write only there.
    return error ? error : closed;
}

// `from` copied to `to`, which gets its mode; `existing` (O_EXCL or O_TRUNC) says what becomes of a file already
// there. Written here rather than by the standard library, whose copy reports a full disk or a file too large as an
// input/output error: the user is told the system's own reason.
void copyFile(const fs::path& from, const fs::path& to, int existing, std::error_code& error)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (in < 0 || ::fstat(in, &status) != 0) {
        error = lastError();
        if (in >= 0)
            ::close(in);
        return;
    }
    // A new file starts writable by its owner alone, so nobody else can open it before it gets its
    // final mode.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | existing | O_CLOEXEC, S_IWUSR);
    if (out < 0)
        error = lastError();
    else if (::fchmod(out, status.st_mode & 07777) != 0) {
        // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644
        // becomes 0644. Unlike the mode given to open, fchmod is not cut by the umask.
        error = lastError();
        ::close(out);
    } else
        error = copyAndClose(in, out);
    ::close(in);
}

class SystemFileOperations final : public FileOperations {
public:
    std::unique_ptr<OutputFile> createExclusive(const fs::path& file, fs::perms mode, std::error_code& error) override
    {
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      static_cast<mode_t>(mode & fs::perms::mask));
        if (descriptor < 0) {
            error = lastError();
            return nullptr;
        }
        error.clear();
        return std::make_unique<PosixOutputFile>(descriptor);
    }

    std::unique_ptr<OutputFile> openInPlace(const fs::path& file, std::error_code& error) override
    {
        const int descriptor = platform::openInPlace(file, error);
        return descriptor < 0 ? nullptr : std::make_unique<PosixOutputFile>(descriptor);
    }

    bool exists(const fs::path& file, std::error_code& error) override
    {
        const fs::file_status status = fs::symlink_status(file, error);
        // The link itself is looked at, so a dangling link exists. A missing file may also set the
        // error, which is cleared because absence is a valid answer; other failures return false
        // with the error kept.
        if (status.type() == fs::file_type::not_found) {
            error.clear();
            return false;
        }
        return !error;
    }

    void remove(const fs::path& file, std::error_code& error) override { fs::remove(file, error); }

    void rename(const fs::path& from, const fs::path& to, std::error_code& error) override
    {
        fs::rename(from, to, error);
        // Success and every failure except a cross-device one end here, with error as the rename
        // left it.
        if (error != std::errc::cross_device_link)
            return;
        copyFile(from, to, O_TRUNC, error);
        // The original is removed only once its copy was written and closed without error.
        if (!error)
            fs::remove(from, error);
    }

    void copy(const fs::path& from, const fs::path& to, std::error_code& error) override
    {
        copyFile(from, to, O_EXCL, error);
    }

    void sync(const fs::path& file, std::error_code& error) override
    {
        // A read-only open also works for a folder, which cannot be opened for writing, and is
        // enough for fsync.
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        error = descriptor >= 0 && ::fsync(descriptor) == 0 ? std::error_code() : lastError();
        if (descriptor >= 0)
            ::close(descriptor);
    }

    void setPermissions(const fs::path& file, fs::perms permissions, std::error_code& error) override
    {
        fs::permissions(file, permissions, fs::perm_options::replace, error);
    }

    void resize(const fs::path& file, std::uint64_t size, std::error_code& error) override
    {
        fs::resize_file(file, size, error);
    }
};

}

FileOperations& systemFileOperations()
{
    static SystemFileOperations operations;
    return operations;
}

}
