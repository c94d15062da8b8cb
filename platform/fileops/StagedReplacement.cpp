// Replacing a file through a synced new file beside it, or in place after reserving the room.
#include "platform/fileops/StagedReplacement.h"

#include "platform/fileops/DescriptorCopy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A hidden name keeps this much of the replaced file's name, so that it stays within the system's limit for a name.
constexpr std::size_t nameKept = 200;
constexpr int nameAttempts = 100;

class Staging {
public:
    Staging(FileOperations& files, const ReplacedFile& replaced, const NewContents& contents)
        : files_(files), replaced_(replaced), contents_(contents)
    {
        result_.movableAt = contents.movable;
    }

    Replacement run()
    {
        if (!findNameBeside())
            return result_;
        if (!stage()) {
            const bool inPlace = !made_ && rewritesInPlace(replaced_, result_.error);
            discard();
            if (inPlace) {
                result_ = Replacement{};
                result_.movableAt = contents_.movable;
                rewriteInPlace();
            }
            return result_;
        }
        if (!check(rename(staged_, replaced_.file), "cannot rename the new file over the old one", staged_,
                   replaced_.file)) {
            discard();
            return result_;
        }
        if (moved_)
            result_.movableAt = replaced_.file;
        syncFolder();
        return result_;
    }

private:
    bool check(const std::error_code& error, const char* step, const fs::path& from, const fs::path& to = {})
    {
        if (error)
            result_ = Replacement{error, step, from, to, result_.movableAt};
        return !error;
    }

    std::error_code rename(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        files_.rename(from, to, error);
        return error;
    }

    // A free name in the replaced file's folder, hidden and after its name.
    bool findNameBeside()
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device device;
        std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
        const std::string stem = "." + replaced_.file.filename().string().substr(0, nameKept) + ".";
        for (int attempt = 0; attempt < nameAttempts; ++attempt) {
            std::string name = stem;
            for (int i = 0; i < 8; ++i)
                name += letters[pick(device)];
            staged_ = replaced_.file.parent_path() / name;
            std::error_code error;
            if (!files_.exists(staged_, error))
                return check(error, "cannot look for a free name beside the file", staged_);
        }
        return check(std::make_error_code(std::errc::file_exists), "finds no free name beside the file",
                     replaced_.file);
    }

    // The new file under the hidden name, with its contents and mode, synced.
    bool stage() { return contents_.movable.empty() ? writeStaged() : moveStaged(); }

    bool writeStaged()
    {
        std::error_code error;
        const std::unique_ptr<OutputFile> out = files_.createExclusive(staged_, contents_.creationMode, error);
        if (!check(error, "cannot create the new file", staged_))
            return false;
        made_ = true;
        return check(contents_.write(*out), "cannot write the new file", staged_) && setMode()
            && check(out->sync(), "cannot sync the new file", staged_)
            && check(out->close(), "cannot close the new file", staged_) && tellMade(staged_);
    }

    bool tellMade(const fs::path& file)
    {
        if (contents_.made)
            contents_.made(file);
        return true;
    }

    bool moveStaged()
    {
        if (!check(rename(contents_.movable, staged_), "cannot move the file beside the old one", contents_.movable,
                   staged_))
            return false;
        made_ = moved_ = true;
        result_.movableAt = staged_;
        if (!setMode())
            return false;
        std::error_code error;
        files_.sync(staged_, error);
        return check(error, "cannot sync the new file", staged_) && tellMade(staged_);
    }

    bool setMode()
    {
        const std::optional<fs::perms> mode = contents_.mode ? contents_.mode : replaced_.permissions;
        std::error_code error;
        if (mode)
            files_.setPermissions(staged_, *mode, error);
        return check(error, "cannot set the new file's mode", staged_);
    }

    // A moved file goes back where it was; should that fail, it stays under the hidden name, so that nothing is lost.
    void discard()
    {
        std::error_code error;
        if (moved_ && !rename(staged_, contents_.movable))
            result_.movableAt = contents_.movable;
        else if (!moved_)
            files_.remove(staged_, error);
    }

    void syncFolder()
    {
        const fs::path folder = replaced_.file.parent_path().empty() ? fs::path(".") : replaced_.file.parent_path();
        std::error_code error;
        files_.sync(folder, error);
        check(error, "cannot sync the folder of the new file", folder);
    }

    // Only the first write can fail for want of room, and then the old bytes are all there still; a later failure (a
    // read or device error) leaves the file part new, part old, and is told like any other.
    void rewriteInPlace()
    {
        const fs::path& file = replaced_.file;
        std::error_code error;
        const std::unique_ptr<OutputFile> out = files_.openInPlace(file, error);
        const bool rewritten = check(error, "cannot open the file to rewrite it in place", file)
            && check(out->reserve(contents_.length), "cannot reserve room for the new bytes", file)
            && check(contents_.write(*out), "cannot rewrite the file in place", file)
            && check(out->resize(contents_.length), "cannot cut the rewritten file", file)
            && check(out->sync(), "cannot sync the rewritten file", file)
            && check(out->close(), "cannot close the rewritten file", file) && tellMade(file);
        if (!rewritten || contents_.movable.empty())
            return;
        files_.remove(contents_.movable, error);  // a file left behind loses nothing
        result_.movableAt.clear();
    }

    FileOperations& files_;
    const ReplacedFile& replaced_;
    const NewContents& contents_;
    fs::path staged_;
    bool made_ = false;   // something of ours is under the hidden name
    bool moved_ = false;  // the movable file is under the hidden name
    Replacement result_;
};

std::error_code lastError() { return {errno, std::system_category()}; }

}

Replacement replaceWhole(FileOperations& files, const ReplacedFile& replaced, const NewContents& contents)
{
    return Staging(files, replaced, contents).run();
}

NewContents contentsOf(const fs::path& file, std::error_code& error, std::uint64_t limit)
{
    NewContents contents;
    const fs::file_status status = fs::status(file, error);
    if (!error)
        contents.length = std::min<std::uint64_t>(fs::file_size(file, error), limit);
    if (error)
        return contents;
    contents.creationMode = status.permissions() & fs::perms::mask;
    contents.write = [file, length = contents.length](OutputFile& out) {
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return lastError();
        const std::error_code copied = copyToEnd(in, out, length);
        ::close(in);
        return copied;
    };
    return contents;
}

}
