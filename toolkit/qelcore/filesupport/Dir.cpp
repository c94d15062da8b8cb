// Folders on std::filesystem; the user's folders from the environment.
#include "toolkit/qelcore/filesupport/Dir.h"

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/filesupport/FileTime.h"
#include "toolkit/qelcore/utility/Strings.h"

#include "platform/environment/Environment.h"
#include "platform/folders/UserFolders.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace qelcore::filesupport {

namespace {

// Wraps a path and asks the file system anew at each call, so a Dir may name a folder that does
// not exist. Create, Delete and Copy turn error codes into FileException through fail, while
// Exists and the listings treat an error as nothing there. A listing is read in full and sorted
// before the walk starts, so later changes to the folder do not disturb the walk.
std::u16string toU16(const fs::path& path) { return utility::UTF8to16(path.string()); }

[[noreturn]] void fail(const char* what, const fs::path& path, const std::error_code& error)
{
    throw FileException(std::string(what) + " " + path.string() + ": " + error.message());
}

template <typename T>
std::shared_ptr<const std::vector<T>> listing(const fs::path& folder, bool folders)
{
    std::vector<fs::path> paths;
    std::error_code error;
    // An error ends the loop without a throw: a folder that cannot be opened gives an empty list,
    // and a failure midway keeps the entries read so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kindError;
        const bool isFolder = entry->is_directory(kindError);
        // Both tests follow links, so a link to a folder is listed among the folders. A dangling
        // link or a socket appears in neither list.
        if (!kindError && (folders ? isFolder : entry->is_regular_file(kindError) && !kindError))
            paths.push_back(entry->path());
    }
    std::sort(paths.begin(), paths.end());
    auto items = std::make_shared<std::vector<T>>();
    for (const fs::path& path : paths)
        items->emplace_back(path);
    return items;
}

fs::path environmentFolder(const char* name)
{
    // An empty variable counts as unset. Callers test the returned path with empty() to choose
    // their fallback.
    const std::optional<std::string> value = platform::environmentVariable(name);
    return value && !value->empty() ? fs::path(*value) : fs::path();
}

}

Dir::Dir(const std::u16string& path) : path_(utility::UTF16to8(path)) {}

std::u16string Dir::FullPath() const
{
    std::error_code error;
    const fs::path full = fs::absolute(path_, error);
    return toU16(error ? path_ : full);
}

std::u16string Dir::GetName() const
{
    // A path that ends in a slash has an empty filename: "/a/b/" is first trimmed to "/a/b", which
    // then gives "b".
    const fs::path trimmed = path_.has_filename() ? path_ : path_.parent_path();
    return toU16(trimmed.filename());
}

bool Dir::Exists() const
{
    std::error_code error;
    return fs::is_directory(path_, error);
}

void Dir::Create() const
{
    std::error_code error;
    // create_directory answers false without an error when the folder is already there, so an
    // existing folder is accepted.
    if (!fs::create_directory(path_, error) && error)
        fail("cannot create the folder", path_, error);
    // Whatever create_directory let pass, the path must name a folder by now.
    if (!Exists())
        fail("not a folder:", path_, std::make_error_code(std::errc::not_a_directory));
}

void Dir::Delete() const
{
    std::error_code error;
    // A missing folder sets no error here, so a second Delete does not throw.
    fs::remove_all(path_, error);
    if (error)
        fail("cannot remove the folder", path_, error);
}

Dir Dir::Parent() const
{
    // Without the trim the parent of "/a/b/" would be "/a/b", the same folder again; with it the
    // result is "/a".
    const fs::path trimmed = path_.has_filename() ? path_ : path_.parent_path();
    return Dir(trimmed.parent_path());
}

Dir Dir::GetSubdir(const std::u16string& name) const { return Dir(path_ / utility::UTF16to8(name)); }

File Dir::GetFile(const std::u16string& name) const { return File(path_ / utility::UTF16to8(name)); }

boost::posix_time::ptime Dir::Modified() const { return Exists() ? ModificationTime(path_) : boost::posix_time::ptime(); }

void Dir::Copy(const Dir& destination) const
{
    std::error_code error;
    // Checked first because a recursive copy into an existing folder would merge the two.
    if (fs::exists(destination.path_, error))
        fail("the copy's folder exists:", destination.path_, std::make_error_code(std::errc::file_exists));
    fs::copy(path_, destination.path_, fs::copy_options::recursive, error);
    if (error)
        fail("cannot copy the folder", path_, error);
}

Dir::SubdirIterator Dir::BeginSubdirs() const { return SubdirIterator(listing<Dir>(path_, true)); }

Dir::FileIterator Dir::BeginFiles() const { return FileIterator(listing<File>(path_, false)); }

Dir::FileIterator Dir::EndFiles() const { return {}; }

Dir Dir::AppDir()
{
    std::error_code error;
    // On Linux this link leads to the running program's file. When it cannot be read, the current
    // folder stands in.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return Dir(error ? fs::current_path() : program.parent_path());
}

Dir Dir::TempDir() { return Dir(platform::temporaryFolder()); }

Dir Dir::UserDocsDir()
{
    const fs::path named = environmentFolder("XDG_DOCUMENTS_DIR");
    if (!named.empty())
        return Dir(named);
    const Dir documents(platform::userHomeFolder() / "Documents");
    return documents.Exists() ? documents : Dir(platform::userHomeFolder());
}

Dir Dir::UserConfigDir()
{
    const fs::path named = environmentFolder("XDG_CONFIG_HOME");
    return Dir(named.empty() ? platform::userHomeFolder() / ".config" : named);
}

namespace commondirs {

Dir ResourcesDir() { return Dir::AppDir().GetSubdir(u"Resources"); }

}

}
