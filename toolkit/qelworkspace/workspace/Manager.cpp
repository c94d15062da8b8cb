// A layout file holds the layout as the workspace saves it; its name is the layout's, encoded.
#include "toolkit/qelworkspace/workspace/Manager.h"

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qelworkspace::workspace {

using qelcore::filesupport::Dir;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

namespace {

// Moves layouts between the workspace and files in three folders, and encodes layout names into
// file names and back. A switch first writes the layout being left to the modified folder, then
// loads the wanted one from there, or falls back to RestoreWorkspace, which takes the saved file
// or the provider's layout. Files are loaded through ApplyFile and written through WriteCurrent,
// which keeps the first file failure until TakeWriteFailure collects it. The workspace's current
// name decides which modified file a layout is left in, so it has to change together with the
// layout.
constexpr size_t kLongestName = 200;
const char* const kSuffix = ".json";
const char* const kLastUsedFile = "LastUsed.json";

bool plain(char c)
{
    // The ranges do not depend on the locale, so a name gets the same file name under each locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
}

// The name a file name stands for; empty when it stands for none.
std::u16string nameOfFile(const std::string& file)
{
    // Names shorter than the five characters of the suffix are ruled out before the subtraction
    // can wrap around.
    const size_t suffix = file.size() >= 5 ? file.size() - 5 : std::string::npos;
    if (suffix == std::string::npos || file.compare(suffix, 5, kSuffix) != 0)
        return {};
    std::string name;
    for (size_t i = 0; i < suffix; ++i) {
        if (file[i] != '%') {
            name += file[i];
            continue;
        }
        unsigned value = 0;
        // Both hex digits must stand before the suffix: "A%2FB.json" gives "A/B", while "A%2.json"
        // stands for no name.
        if (i + 2 >= suffix || std::sscanf(file.substr(i + 1, 2).c_str(), "%2x", &value) != 1)
            return {};
        name += static_cast<char>(value);
        i += 2;
    }
    // Only the spelling that WorkspaceFileName would write is accepted, so two files cannot stand
    // for one name: "%2f" and "%41" decode, but encode again as "%2F" and "A", and are left out.
    return WorkspaceFileName(UTF8to16(name)) == file.substr(0, suffix) ? UTF8to16(name) : std::u16string();
}

// What a name looks like in a list: without the white space around it and its case.
std::u16string lookOf(const std::u16string& name)
{
    return qelcore::utility::ToLowerCase(qelcore::utility::TrimWhiteSpace(name));
}

}

std::string WorkspaceFileName(const std::u16string& name)
{
    const std::string text = UTF16to8(name);
    // The limit counts UTF-8 bytes before escaping; a name that changes on the way to UTF-8 and
    // back is refused, as its file could not give it back.
    if (text.empty() || text.size() > kLongestName || UTF8to16(text) != name)
        return {};
    std::string file;
    for (const char c : text) {
        if (plain(c)) {
            // Dots and slashes are not plain, so "../x" becomes "%2E%2E%2Fx", one file name and
            // not a path.
            file += c;
        } else {
            char escaped[4];
            // The cast keeps bytes above 7F from being widened as negative numbers; "é" becomes
            // "%C3%A9", and each escape fills the buffer with three characters and the end mark.
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            file += escaped;
        }
    }
    return file;
}

namespace workspaceutils {

WorkspaceDirs GetWorkspaceDirs(const std::u16string& appName)
{
    const Dir root = Dir::UserConfigDir().GetSubdir(appName).GetSubdir(u"Workspaces");
    WorkspaceDirs dirs{root.GetSubdir(u"Saved"), root.GetSubdir(u"Modified"), root.GetSubdir(u"LastUsed")};
    // A failure is passed over here, since WriteCurrent makes the folder again before writing and
    // reports what goes wrong.
    std::error_code error;
    for (const Dir* dir : {&dirs.saved, &dirs.modified, &dirs.lastUsed})
        std::filesystem::create_directories(dir->Path(), error);
    return dirs;
}

}

Manager::Manager(Workspace* workspace, workspaceutils::WorkspaceDirs dirs, BuiltInWorkspaceProviderBase* provider, int32_t,
                 platform::FileOperations& files)
    : workspace_(workspace), dirs_(std::move(dirs)), provider_(provider), files_(&files)
{
}

void Manager::Initialize()
{
    const std::filesystem::path last = dirs_.lastUsed.Path() / kLastUsedFile;
    std::error_code error;
    // With an empty name ApplyFile leaves the workspace's name as LoadState left it.
    if (std::filesystem::exists(last, error) && ApplyFile(last, {}))
        return;
    std::vector<std::u16string> names;
    if (provider_)
        provider_->GetWorkspaceNames(names);
    if (!names.empty())
        ApplyBuiltIn(names.front());
}

bool Manager::Terminate() { return WriteCurrent(dirs_.lastUsed.Path() / kLastUsedFile); }

std::vector<std::u16string> Manager::GetWorkspaceNames() const
{
    std::vector<std::u16string> names;
    if (provider_)
        provider_->GetWorkspaceNames(names);
    std::vector<std::u16string> saved;
    std::error_code error;
    // The error code keeps a missing or unreadable folder from throwing; the loop ends and the
    // names found so far are used.
    for (std::filesystem::directory_iterator file(dirs_.saved.Path(), error), end; !error && file != end; file.increment(error)) {
        const std::u16string name = nameOfFile(file->path().filename().string());
        if (!name.empty() && !IsBuiltInWorkspace(name))
            saved.push_back(name);
    }
    // A directory is listed in no set order; the built-in names keep the provider's order ahead of
    // the sorted ones.
    std::sort(saved.begin(), saved.end());
    names.insert(names.end(), saved.begin(), saved.end());
    return names;
}

const std::u16string& Manager::GetCurrentWorkspaceName() const { return workspace_->GetWorkspaceName(); }

std::u16string Manager::BuiltInNameOf(const std::u16string& name) const
{
    std::vector<std::u16string> names;
    if (provider_)
        provider_->GetWorkspaceNames(names);
    const std::u16string look = lookOf(name);
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::u16string& builtIn) {
        return lookOf(builtIn) == look;
    });
    // The provider's own spelling is returned, so that callers build file names from it and
    // look-alikes share one modified file.
    return found != names.end() ? *found : std::u16string();
}

bool Manager::IsBuiltInWorkspace(const std::u16string& name) const { return !BuiltInNameOf(name).empty(); }

bool Manager::HasWorkspace(const std::u16string& name) const
{
    const std::vector<std::u16string> names = GetWorkspaceNames();
    // Built-in names match by look, saved ones only exactly.
    return IsBuiltInWorkspace(name) || std::find(names.begin(), names.end(), name) != names.end();
}

bool Manager::SaveWorkspaceAs(const std::u16string& name)
{
    const std::filesystem::path file = FileOf(dirs_.saved, name);
    if (file.empty() || IsBuiltInWorkspace(name))
        return false;
    // The old name is copied because SetWorkspaceName replaces it. SaveState has to run with the
    // new name set, so a failed write must put the old one back.
    const std::u16string old = workspace_->GetWorkspaceName();
    workspace_->SetWorkspaceName(name);
    if (!WriteCurrent(file)) {
        workspace_->SetWorkspaceName(old);
        return false;
    }
    std::error_code error;
    // SwitchToWorkspace prefers the modified file, so an older one left here would hide the layout
    // just saved.
    std::filesystem::remove(FileOf(dirs_.modified, name), error);
    return true;
}

bool Manager::RestoreWorkspace(const std::u16string& given)
{
    if (!HasWorkspace(given))
        return false;
    const std::u16string builtIn = BuiltInNameOf(given);
    const std::u16string& name = builtIn.empty() ? given : builtIn;
    std::error_code error;
    const bool restored = builtIn.empty() ? ApplyFile(FileOf(dirs_.saved, name), name) : ApplyBuiltIn(name);
    // The modified file goes only after the layout was applied; a failed restore keeps it.
    if (restored)
        std::filesystem::remove(FileOf(dirs_.modified, name), error);
    return restored;
}

bool Manager::SwitchToWorkspace(const std::u16string& given)
{
    const std::u16string builtIn = BuiltInNameOf(given);
    const std::u16string& name = builtIn.empty() ? given : builtIn;
    // A name that cannot be a file name is refused before anything is written.
    const std::filesystem::path left = FileOf(dirs_.modified, name);
    if (left.empty())
        return false;
    // The layout is kept even if the wanted one then turns out not to exist. A failed write does
    // not stop the switch, and a workspace whose name gives no file name is not kept.
    if (const std::filesystem::path current = FileOf(dirs_.modified, workspace_->GetWorkspaceName()); !current.empty())
        WriteCurrent(current);
    std::error_code error;
    // When the file is missing or cannot be applied, RestoreWorkspace takes over; it also refuses
    // names that no layout has.
    if (std::filesystem::exists(left, error) && ApplyFile(left, name))
        return true;
    return RestoreWorkspace(name);
}

bool Manager::DeleteWorkspace(const std::u16string& name)
{
    const std::filesystem::path saved = FileOf(dirs_.saved, name);
    std::error_code error;
    // The built-in test comes before the removal, and remove gives false for a file that was not
    // there, so an unknown name returns false too.
    if (saved.empty() || IsBuiltInWorkspace(name) || !std::filesystem::remove(saved, error))
        return false;
    std::filesystem::remove(FileOf(dirs_.modified, name), error);
    return true;
}

bool Manager::ApplyFile(const std::filesystem::path& file, const std::u16string& name)
{
    qelcore::proplist::PropList state;
    std::string reason;
    // LoadState runs only if the file could be read, and the reason comes from the step that
    // failed; the name changes only after both succeed.
    if (qelcore::proplist::utils::ReadPropListFile(file, state, reason) && workspace_->LoadState(state, reason)) {
        if (!name.empty())
            workspace_->SetWorkspaceName(name);
        return true;
    }
    qelcore::utility::WriteConsoleLogLine("Workspace layout " + file.string() + " unreadable (" + reason + ")");
    return false;
}

bool Manager::ApplyBuiltIn(const std::u16string& name)
{
    // Without a provider, or when it gives no builder for the name, the result is false and
    // nothing is logged.
    std::unique_ptr<WorkspaceBuilder> builder = provider_ ? provider_->BuildWorkspace(name, workspace_) : nullptr;
    std::string reason;
    if (!builder)
        return false;
    if (!builder->Apply(reason)) {
        qelcore::utility::WriteConsoleLogLine("Built-in workspace layout " + UTF16to8(name) + " unreadable (" + reason + ")");
        return false;
    }
    workspace_->SetWorkspaceName(name);
    return true;
}

// The exchange hands out the kept failure and empties the slot in one step, so a second call gives
// nothing until another write fails.
std::optional<WriteFailure> Manager::TakeWriteFailure() { return std::exchange(unwritten_, std::nullopt); }

bool Manager::WriteCurrent(const std::filesystem::path& file)
{
    qelcore::proplist::PropList state;
    // A state that cannot be saved returns false without a log line or a kept failure, as no file
    // was touched.
    if (!workspace_->SaveState(state))
        return false;
    try {
        std::error_code error;
        // The call also gives false for a folder that already exists, so only the error code tells
        // a failure.
        if (!std::filesystem::create_directories(file.parent_path(), error) && error)
            throw qelcore::filesupport::FileWriteException(file, "cannot make its folder", error.message());
        qelcore::proplist::utils::WritePropListFile(file, state, *files_);
        return true;
    } catch (const qelcore::filesupport::FileException& error) {
        qelcore::utility::WriteConsoleLogLine(error.what());
        // A FileWriteException carries the bare reason; for other file exceptions the whole
        // message stands in.
        const auto* refused = dynamic_cast<const qelcore::filesupport::FileWriteException*>(&error);
        if (!unwritten_)
            unwritten_ = WriteFailure{file, refused ? refused->Reason() : error.what()};
        return false;
    }
}

std::filesystem::path Manager::FileOf(const Dir& dir, const std::u16string& name) const
{
    const std::string file = WorkspaceFileName(name);
    // An empty path marks a name that cannot be a file name, and callers test for it; without this
    // check such names would all share the file ".json".
    return file.empty() ? std::filesystem::path() : dir.Path() / (file + kSuffix);
}

}
