// Regular files on POSIX descriptors.
#include "qellua/services/RegularFiles.h"

#include "platform/fileops/DescriptorCopy.h"
#include "platform/fileops/ReplacedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace qellua::services {

namespace {

namespace fs = std::filesystem;

// A name of the new file stays within the system's limit for a name however long the old one is.
constexpr size_t kNameKept = 200;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code NotRegular() { return std::make_error_code(std::errc::invalid_argument); }

// A new file in the target's folder named after it, open for writing; -1 with the reason otherwise.
int CreateBeside(const fs::path& target, fs::path& created, std::error_code& error)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    const std::string stem = "." + target.filename().native().substr(0, kNameKept) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 8; ++i)
            name += letters[pick(device)];
        created = target.parent_path() / name;
        const int descriptor = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            error = descriptor >= 0 ? std::error_code() : LastError();
            return descriptor;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

// A file that may be written in a folder that takes no new file: rewritten in place, as nothing else can be done.
std::error_code RewriteInPlace(const fs::path& target, const std::function<std::error_code(int descriptor)>& fill)
{
    std::error_code error;
    const int descriptor = platform::openInPlace(target, error);
    if (descriptor < 0)
        return error;
    error = fill(descriptor);
    if (::close(descriptor) != 0 && !error)
        error = LastError();
    return error;
}

}

int OpenRegularFile(const fs::path& path, std::error_code& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = LastError();
        return -1;
    }
    // Opened without waiting, then checked again, so that nothing that became a pipe meanwhile is waited for.
    const int descriptor = S_ISREG(status.st_mode) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (descriptor < 0) {
        error = S_ISREG(status.st_mode) ? LastError() : NotRegular();
        return -1;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        error = NotRegular();
        return -1;
    }
    error.clear();
    return descriptor;
}

std::error_code ReplaceRegularFile(const fs::path& path, std::optional<mode_t> mode,
                                   const std::function<std::error_code(int descriptor)>& fill)
{
    std::error_code error;
    const platform::ReplacedFile replaced = platform::replacedFileOf(path, error);
    if (error)
        return error;
    const fs::path& target = replaced.file;
    if (!mode && replaced.permissions)
        mode = static_cast<mode_t>(*replaced.permissions);
    fs::path created;
    const int descriptor = CreateBeside(target, created, error);
    if (descriptor < 0 && platform::rewritesInPlace(replaced, error))
        return RewriteInPlace(target, fill);
    if (descriptor < 0)
        return error;
    if (mode && ::fchmod(descriptor, *mode & 07777) != 0)
        error = LastError();
    if (!error)
        error = fill(descriptor);
    if (!error && ::fsync(descriptor) != 0)
        error = LastError();
    if (::close(descriptor) != 0 && !error)
        error = LastError();
    if (!error && ::rename(created.c_str(), target.c_str()) != 0)
        error = LastError();
    if (error)
        ::unlink(created.c_str());
    return error;
}

std::error_code WriteAll(int descriptor, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return {};
}

std::error_code CopyRegularFile(const fs::path& source, const fs::path& destination)
{
    std::error_code error;
    if (fs::equivalent(source, destination, error))
        return std::make_error_code(std::errc::file_exists);
    const int in = OpenRegularFile(source, error);
    if (in < 0)
        return error;
    struct stat status {};
    if (::fstat(in, &status) != 0) {
        error = LastError();
        ::close(in);
        return error;
    }
    error = ReplaceRegularFile(destination, status.st_mode, [in](int out) {
        return platform::copyToEnd(in, [out](const char* bytes, size_t count) { return WriteAll(out, bytes, count); });
    });
    ::close(in);
    return error;
}

}
