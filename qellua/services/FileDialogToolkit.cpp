// The file dialogs' library: options from the script's table, folders remembered in the application's settings.
#include "qellua/services/FileDialogToolkit.h"

#include "qellua/services/MainWindow.h"
#include "qellua/services/ScriptPaths.h"

#include "qellua/FieldUtilities.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/dialogs/FileDialogs.h"

namespace qel::lua::ui::dialogs {

namespace {

namespace fd = qelui::dialogs;
using qelcore::filesupport::Dir;
using qelcore::filesupport::File;

// Shows open, save and folder dialogs for scripts, each set up from an options table. The outcome
// goes back as true with the chosen paths, or as a single false. StartingFolder chooses where a
// dialog opens, if need be from the folder kept in the application's settings. After a successful
// open or save, Remember writes the chosen file's parent folder under the same key, so the next
// dialog with that key starts there; the folder chooser reads this memory but does not write it.
const char* const kRecentDirs = "RecentDirs";
// The key for dialogs that name none of their own, and the one GetDefaultPath reads.
const char* const kDefaultKey = "OpenDocPath";

// The options table, the function's last argument.
int CheckOptions(lua_State* L)
{
    // With no arguments index 1 is used, so that the type check raises the usual error for a
    // missing table. The index is absolute and stays right while values are pushed.
    const int index = lua_gettop(L) > 0 ? lua_gettop(L) : 1;
    luaL_checktype(L, index, LUA_TTABLE);
    return index;
}

// The option's text; empty when absent.
std::u16string TextOption(lua_State* L, int options, const char* name)
{
    return qelcore::utility::UTF8to16(qellua::utility::GetStringField(L, options, name));
}

bool FlagOption(lua_State* L, int options, const char* name) { return qellua::utility::GetBoolField(L, options, name); }

std::vector<fd::FileFilter> FilterOption(lua_State* L, int options)
{
    std::vector<fd::FileFilter> filters;
    lua_getfield(L, options, "filters");
    if (lua_istable(L, -1)) {
        const int list = lua_gettop(L);
        // Reads entries from 1 up to the first that is not a table, so a gap ends the list:
        // entries 1, 2 and 4 give two filters. The comma makes each test look at the value just
        // pushed.
        for (int index = 1; lua_rawgeti(L, list, index), lua_istable(L, -1); ++index) {
            const int filter = lua_gettop(L);
            filters.push_back({TextOption(L, filter, "description"), TextOption(L, filter, "extension")});
            lua_pop(L, 1);
        }
        // The value that ended the loop is still on the stack. The pop after this block takes the
        // "filters" field itself, table or not, so the stack is left as it was found.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return filters;
}

// The key under "RecentDirs" that this dialog's folder is kept by.
std::string RecentKey(lua_State* L, int options)
{
    const std::u16string key = TextOption(L, options, "customDocPathKey");
    // Reading and remembering both get their key here, so a dialog finds the folder it stored.
    return key.empty() ? kDefaultKey : qelcore::utility::UTF16to8(key);
}

qelcore::proplist::PropList* Settings()
{
    // Without an application there are no settings; the dialogs still work but remember nothing.
    kirn::app::App* application = kirn::app::App::GetApp();
    return application ? application->GetAppSettings() : nullptr;
}

std::u16string Remembered(const std::string& key)
{
    qelcore::proplist::PropList* settings = Settings();
    // Without settings or the sublist the result stays empty, which RememberedOrDocuments takes as
    // nothing remembered.
    qelcore::proplist::PropList* recent = settings ? settings->GetSubList(kRecentDirs) : nullptr;
    std::u16string folder;
    if (recent)
        recent->GetStringValue(key, folder);
    return folder;
}

void Remember(const std::string& key, const Dir& folder)
{
    if (qelcore::proplist::PropList* settings = Settings()) {
        // The sublist is made on the first write; reading does not create it.
        qelcore::proplist::PropList* recent = settings->GetSubList(kRecentDirs);
        (recent ? recent : settings->NewSubList(kRecentDirs))->SetStringValue(key, folder.FullPath());
    }
}

// The remembered folder while it exists, else the user's documents folder.
Dir RememberedOrDocuments(const std::string& key)
{
    const std::u16string remembered = Remembered(key);
    const Dir folder(remembered);
    return !remembered.empty() && folder.Exists() ? folder : Dir::UserDocsDir();
}

Dir StartingFolder(lua_State* L, int options)
{
    const std::u16string given = TextOption(L, options, "documentPath");
    // A folder given by the script wins over the remembered one and is not tested for existence
    // here.
    return given.empty() ? RememberedOrDocuments(RecentKey(L, options)) : Dir(given);
}

int PushFiles(lua_State* L, const std::vector<File>& files)
{
    lua_pushboolean(L, 1);
    lua_createtable(L, static_cast<int>(files.size()), 0);
    int index = 0;
    for (const File& file : files) {
        qellua::services::PushPath(L, file.Path());
        // The path is on top and the table below it at -2. The index is raised first, so the Lua
        // array starts at 1.
        lua_rawseti(L, -2, ++index);
    }
    return 2;
}

int PushCancelled(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int doOpenFileDialog(lua_State* L)
{
    const int options = CheckOptions(L);
    uint32_t flags = fd::kFileDialog_Open;
    if (FlagOption(L, options, "allowMultipleFiles"))
        flags |= fd::kFileDialog_MultipleFiles;
    // The flag has the opposite sense of the option: it is set when addToRecent reads false.
    if (!FlagOption(L, options, "addToRecent"))
        flags |= fd::kFileDialog_DontAddToRecent;
    fd::OS_FileOpenDialog dialog(qellua::services::MainWindow(), FilterOption(L, options), flags);
    dialog.SetWindowTitle(TextOption(L, options, "windowTitle"));
    dialog.SetDefaultDirectory(StartingFolder(L, options));
    // A dialog that closes without any file counts as cancelled, so the code below has at least
    // one file to work with.
    if (!dialog.RunModal() || dialog.GetFiles().empty())
        return PushCancelled(L);
    // The folder is stored only after a choice, so a cancelled dialog keeps the earlier one. For
    // several files the parent of GetFile() is taken.
    Remember(RecentKey(L, options), dialog.GetFile().Parent());
    return PushFiles(L, dialog.GetFiles());
}

int doSaveAsFileDialog(lua_State* L)
{
    const int options = CheckOptions(L);
    fd::OS_FileSaveAsDialog dialog(qellua::services::MainWindow(), FilterOption(L, options),
                                   TextOption(L, options, "documentName"), fd::kFileDialog_Save);
    dialog.SetWindowTitle(TextOption(L, options, "windowTitle"));
    dialog.SetDefaultDirectory(StartingFolder(L, options));
    if (!dialog.RunModal())
        return PushCancelled(L);
    const File chosen = dialog.GetFile();
    Remember(RecentKey(L, options), chosen.Parent());
    lua_pushboolean(L, 1);
    qellua::services::PushPath(L, chosen.Path());
    // A negative index means no filter to report, and the script gets two values instead of three.
    if (dialog.GetFilterIndex() < 0)
        return 2;
    // The dialog counts filters from 0 and Lua from 1, so index 0 is returned as 1, the entry's
    // place in the script's "filters" table.
    lua_pushinteger(L, dialog.GetFilterIndex() + 1);
    return 3;
}

int doChooseFolderDialog(lua_State* L)
{
    const int options = CheckOptions(L);
    fd::OS_FolderChooserDialog dialog(qellua::services::MainWindow(), 0);
    dialog.SetWindowTitle(TextOption(L, options, "windowTitle"));
    dialog.SetDefaultDirectory(StartingFolder(L, options));
    if (!dialog.RunModal())
        return PushCancelled(L);
    lua_pushboolean(L, 1);
    qellua::services::PushPath(L, dialog.GetDirectory().Path());
    return 2;
}

int GetDefaultPath(lua_State* L)
{
    // This reads the default key only; a folder kept under a customDocPathKey does not show up
    // here.
    qellua::services::PushPath(L, RememberedOrDocuments(kDefaultKey).Path());
    return 1;
}

const luaL_Reg functions[] = {
    {"doOpenFileDialog", doOpenFileDialog},
    {"doSaveAsFileDialog", doSaveAsFileDialog},
    {"doChooseFolderDialog", doChooseFolderDialog},
    {"GetDefaultPath", GetDefaultPath},
    {nullptr, nullptr},
};

}

int OS_LuaFileDialogToolkit::InitLua(lua_State* L)
{
    // luaL_register creates the global table of that name if needed and leaves it on the stack,
    // where it serves as the one result.
    luaL_register(L, "qelOSFileDialogToolkit", functions);
    return 1;
}

}

extern "C" int luaopen_qellua_qelOSFileDialogToolkit(lua_State* L)
{
    return qel::lua::ui::dialogs::OS_LuaFileDialogToolkit::InitLua(L);
}
