// The program's project folder and the script folders, as the bindings give them.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace qel::lua::utility {

// The core library's resources folder, taken once and kept for the process.
qelcore::filesupport::Dir GetProjectBaseDir();
// The child `name` (UTF-8) of "scripts/lua" in the resources folder; an empty folder while the resources folder
// does not exist.
qelcore::filesupport::Dir GetLuaScriptsDir(const std::string& name);
// The child `name` (UTF-8) of the scripts folder that goes with this library, looked for again on every call until it
// exists; an empty folder until then.
qelcore::filesupport::Dir GetCommonLuaScriptsDir(const std::string& name);

// "scripts/lua" in the resources folder; an empty folder when the resources folder does not exist.
qelcore::filesupport::Dir LuaScriptsFolderIn(const qelcore::filesupport::Dir& resources);
// "scripts/lua" in the folder of the library's file when that file exists, or, for a library that has no file path,
// in "Frameworks/qellua.framework" of the application folder; an empty folder when that folder does not exist.
qelcore::filesupport::Dir CommonLuaScriptsFolderFor(const std::filesystem::path& libraryFile,
                                                   const qelcore::filesupport::Dir& applicationFolder);
// The cached folder, found again first while its path is empty, or, with `findMissing`, while it does not exist.
qelcore::filesupport::Dir CachedFolder(qelcore::filesupport::Dir& cache, std::mutex& lock, bool findMissing,
                                       const std::function<qelcore::filesupport::Dir()>& find);

}
