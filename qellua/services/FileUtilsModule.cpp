// The script module "qellua.filesupport.FileUtils": files and folders for scripts, by paths handed on unchanged.
#include "qellua/services/ModuleTables.h"
#include "qellua/services/RegularFiles.h"
#include "qellua/services/ScriptPaths.h"

#include "toolkit/qelcore/filesupport/FileUtils.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qellua::services {

namespace {

namespace fs = std::filesystem;
using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::filesupport::FileException;

// The 64-bit microsecond counts of the special times.
constexpr int64_t kNotADateTime = std::numeric_limits<int64_t>::max() - 1;
constexpr int64_t kPositiveInfinity = std::numeric_limits<int64_t>::max();
constexpr int64_t kNegativeInfinity = std::numeric_limits<int64_t>::min();
// The system takes no longer path; walking the levels of a longer one would cost time for nothing.
constexpr size_t kLongestPath = 4096;

int64_t MicrosecondsSince1970(const boost::posix_time::ptime& time)
{
    if (time.is_pos_infinity())
        return kPositiveInfinity;
    if (time.is_neg_infinity())
        return kNegativeInfinity;
    if (time.is_special())
        return kNotADateTime;
    return (time - boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1))).total_microseconds();
}

int PushTime(lua_State* L, const boost::posix_time::ptime& time)
{
    lua_pushstring(L, std::to_string(MicrosecondsSince1970(time)).c_str());
    return 1;
}

int PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// The destination takes the source's mode; a copy that fails part way leaves the destination as it was.
int CopyFile(lua_State* L)
{
    const auto source = CheckPath(L, 1);
    const auto destination = CheckPath(L, 2);
    if (!source || !destination)
        throw FileException("cannot copy: a path holds a zero byte");
    if (const std::error_code error = CopyRegularFile(*source, *destination))
        throw FileException("cannot copy " + source->string() + " to " + destination->string() + ": " + error.message());
    return 0;
}

// Writable when the system makes a new file in it; the probe is removed at once.
int DirIsLocked(lua_State* L)
{
    const auto folder = CheckPath(L, 1);
    if (!folder || folder->empty())
        return PushBoolean(L, true);
    try {
        const File probe = qelcore::filesupport::FileUtils::CreateUniqueFile(Dir(*folder), "qel");
        std::error_code ignored;
        fs::remove(probe.Path(), ignored);
        return PushBoolean(L, false);
    } catch (const FileException&) {
        return PushBoolean(L, true);
    }
}

int FileIsReadOnly(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    return PushBoolean(L, path && File(*path).IsReadOnly());
}

int DirExists(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    return PushBoolean(L, path && Dir(*path).Exists());
}

int FileExists(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    return PushBoolean(L, path && File(*path).Exists());
}

int FileModifiedTime(lua_State* L)
{
    const auto path = CheckLastPath(L);
    return PushTime(L, path ? File(*path).Modified() : boost::posix_time::ptime());
}

int DirModifiedTime(lua_State* L)
{
    const auto path = CheckLastPath(L);
    return PushTime(L, path ? Dir(*path).Modified() : boost::posix_time::ptime());
}

bool IsTop(const Dir& folder, const Dir& parent)
{
    return parent.Path().empty() || parent.Path() == folder.Path();
}

// Creates the missing folders of the path, the outermost first; a loop, since a path may have any number of levels.
void CreateLevels(const Dir& folder)
{
    std::vector<Dir> missing;
    for (Dir level = folder; !level.Exists(); level = level.Parent()) {
        missing.push_back(level);
        if (IsTop(level, level.Parent()))
            break;
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level)
        level->Create();
}

int EnsureDirectory(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    const bool allLevels = lua_toboolean(L, 2) != 0;
    if (!path || path->empty())
        return 0;
    if (path->native().size() >= kLongestPath)
        throw FileException("cannot create the folder: the path is too long");
    const Dir folder(*path);
    if (allLevels)
        CreateLevels(folder);
    else if (!folder.Exists() && (IsTop(folder, folder.Parent()) || folder.Parent().Exists()))
        folder.Create();
    return 0;
}

// Every entry of the folder but "." and "..", the folders (as stat sees them, links followed) or the rest, by full
// path sorted bytewise; nothing for a folder that cannot be read.
int PushListing(lua_State* L, const std::optional<fs::path>& folder, bool folders)
{
    std::vector<std::string> paths;
    std::error_code error;
    const fs::path full = folder ? fs::absolute(*folder, error) : fs::path();
    if (folder && !error) {
        for (fs::directory_iterator entry(full, error), end; !error && entry != end; entry.increment(error)) {
            std::error_code kindError;
            if (fs::is_directory(entry->status(kindError)) == folders)
                paths.push_back(entry->path().native());
        }
    }
    std::sort(paths.begin(), paths.end());
    lua_createtable(L, static_cast<int>(paths.size()), 0);
    int index = 0;
    for (const std::string& path : paths) {
        lua_pushlstring(L, path.data(), path.size());
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int GetDirectoriesInDirectory(lua_State* L) { return PushListing(L, CheckLastPath(L), true); }

int GetFilesInDirectory(lua_State* L) { return PushListing(L, CheckLastPath(L), false); }

int DeleteFile(lua_State* L)
{
    const auto path = CheckLastPath(L);
    try {
        if (!path)
            throw FileException("no such file: the path holds a zero byte");
        File(*path).Delete();
        return PushBoolean(L, true);
    } catch (const FileException& failure) {
        lua_pushboolean(L, 0);
        if (!*failure.what())
            return 1;
        lua_pushstring(L, failure.what());
        return 2;
    }
}

// Only an empty folder goes; a folder with contents stays as it is.
int DeleteDir(lua_State* L)
{
    const auto path = CheckLastPath(L);
    if (path && !path->empty() && Dir(*path).Exists()) {
        std::error_code ignored;
        fs::remove(*path, ignored);
    }
    return 0;
}

int GetTempDir(lua_State* L)
{
    const fs::path folder = Dir::TempDir().Path();
    std::error_code error;
    const fs::path full = fs::absolute(folder, error);
    PushPath(L, error ? folder : full);
    return 1;
}

// Reads at most the maximum, in pieces, so that a large maximum reserves nothing; the text ends at a zero byte.
int ReadFile_String(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    const lua_Integer maximum = std::max<lua_Integer>(luaL_checkinteger(L, 2), 0);
    std::error_code error;
    const int descriptor = path ? OpenRegularFile(*path, error) : -1;
    if (descriptor < 0) {
        lua_pushnil(L);
        return 1;
    }
    std::string text;
    char piece[65536];
    while (static_cast<lua_Integer>(text.size()) < maximum) {
        const auto wanted = static_cast<size_t>(
            std::min<lua_Integer>(maximum - static_cast<lua_Integer>(text.size()), sizeof piece));
        const ssize_t got = ::read(descriptor, piece, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const void* zero = std::memchr(piece, 0, static_cast<size_t>(got));
        text.append(piece, zero ? static_cast<const char*>(zero) - piece : got);
        if (zero)
            break;
    }
    ::close(descriptor);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The old file keeps its mode; a write that fails part way leaves it as it was. A failure the system refuses gives
// false and the system's reason ("File too large").
int WriteFile_String(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    const char* text = luaL_checkstring(L, 2);
    if (!path || path->empty())
        return PushBoolean(L, false);
    const size_t length = std::strlen(text);
    const std::error_code error = ReplaceRegularFile(
        *path, std::nullopt, length, [text, length](platform::OutputFile& out) { return out.write(text, length); });
    if (!error)
        return PushBoolean(L, true);
    lua_pushboolean(L, 0);
    lua_pushstring(L, error.message().c_str());
    return 2;
}

int GetFilenameFromPath(lua_State* L)
{
    const auto path = CheckPath(L, 1);
    PushPath(L, path ? path->filename() : fs::path());
    return 1;
}

const luaL_Reg functions[] = {
    {"CopyFile", CopyFile},
    {"DirIsLocked", DirIsLocked},
    {"FileIsReadOnly", FileIsReadOnly},
    {"DirExists", DirExists},
    {"FileExists", FileExists},
    {"FileModifiedTime", FileModifiedTime},
    {"DirModifiedTime", DirModifiedTime},
    {"EnsureDirectory", EnsureDirectory},
    {"GetDirectoriesInDirectory", GetDirectoriesInDirectory},
    {"GetFilesInDirectory", GetFilesInDirectory},
    {"DeleteFile", DeleteFile},
    {"DeleteDir", DeleteDir},
    {"GetTempDir", GetTempDir},
    {"ReadFile_String", ReadFile_String},
    {"WriteFile_String", WriteFile_String},
    {"GetFilenameFromPath", GetFilenameFromPath},
    {nullptr, nullptr},
};

}

}

extern "C" int luaopen_qellua_filesupport_FileUtils(lua_State* L)
{
    using namespace qellua::services;
    return OpenLibrary(L, "qellua.filesupport.FileUtils", kNoFunctions, "FileUtils", functions);
}
