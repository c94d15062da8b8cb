// The cached project and script folders.
#include "qellua/ProjectFolders.h"

#include "toolkit/qelcore/utility/ModulePath.h"
#include "toolkit/qelcore/utility/Strings.h"

namespace qel::lua::utility {

using qelcore::filesupport::Dir;

namespace {

// Finds the project and script folders and keeps them for later calls. Both script lookups hand
// CachedFolder a finder, which it runs only when the cached folder will not do, and then step into
// the requested child. An empty folder stands for a failed search and is passed on as empty.
Dir ChildOf(const Dir& folder, const std::string& name)
{
    return folder.Path().empty() ? Dir() : folder.GetSubdir(qelcore::utility::UTF8to16(name));
}

Dir ScriptsIn(const Dir& folder)
{
    // Only the parent is tested, so the result may name a "scripts/lua" that does not exist.
    return folder.Exists() ? folder.GetSubdir(u"scripts").GetSubdir(u"lua") : Dir();
}

}

Dir GetProjectBaseDir()
{
    static const Dir base = qelcore::filesupport::commondirs::ResourcesDir();
    return base;
}

Dir GetLuaScriptsDir(const std::string& name)
{
    static Dir cache;
    static std::mutex lock;
    return ChildOf(CachedFolder(cache, lock, false,
                                [] { return LuaScriptsFolderIn(qelcore::filesupport::commondirs::ResourcesDir()); }),
                   name);
}

Dir GetCommonLuaScriptsDir(const std::string& name)
{
    static Dir cache;
    static std::mutex lock;
    const Dir folder = CachedFolder(cache, lock, true, [] {
        // Any address inside this library names it.
        return CommonLuaScriptsFolderFor(qelcore::utility::GetModulePath(&cache), Dir::AppDir());
    });
    return folder.Exists() ? ChildOf(folder, name) : Dir();
}

Dir LuaScriptsFolderIn(const Dir& resources)
{
    return ScriptsIn(resources);
}

Dir CommonLuaScriptsFolderFor(const std::filesystem::path& libraryFile, const Dir& applicationFolder)
{
    if (libraryFile.empty())
        return ScriptsIn(applicationFolder.GetSubdir(u"Frameworks").GetSubdir(u"qellua.framework"));
    // With an error code, exists reports a file system failure as false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(libraryFile, error) ? ScriptsIn(Dir(libraryFile.parent_path())) : Dir();
}

Dir CachedFolder(Dir& cache, std::mutex& lock, bool findMissing, const std::function<Dir()>& find)
{
    // The lock covers the search and the copy returned, so find must not come back here with the
    // same mutex.
    const std::lock_guard guard(lock);
    if (cache.Path().empty() || (findMissing && !cache.Exists()))
        cache = find();
    return cache;
}

}
