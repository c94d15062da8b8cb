// Named layouts kept as files: the user's saved layouts, the layouts as they were last left, and the layout in
// use at exit, which comes back at the next start; the provider's built-in layouts come with the names.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"
#include "toolkit/qelworkspace/workspace/WorkspaceBuilder.h"

#include "platform/fileops/FileOperations.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qelworkspace::workspace {

namespace workspaceutils {

struct WorkspaceDirs {
    qelcore::filesupport::Dir saved;
    qelcore::filesupport::Dir modified;
    qelcore::filesupport::Dir lastUsed;
};

// The folders "Workspaces/Saved", "Workspaces/Modified" and "Workspaces/LastUsed" of the application's folder
// under the user's configuration folder; made when missing.
WorkspaceDirs GetWorkspaceDirs(const std::u16string& appName);

}

// A layout file that could not be written, and the system's reason.
struct WriteFailure {
    std::filesystem::path file;
    std::string reason;
};

class Manager {
public:
    // Layout files are written through the file operations given, the system's by default.
    Manager(Workspace* workspace, workspaceutils::WorkspaceDirs dirs, BuiltInWorkspaceProviderBase* provider,
            int32_t flags = 0, platform::FileOperations& files = platform::systemFileOperations());

    // Brings back the layout in use at the last exit; without one, or when it cannot be read (which is logged),
    // the provider's first layout.
    void Initialize();
    // Keeps the layout in use for the next start; false (logged) when it cannot be written.
    bool Terminate();

    // The built-in names, then the saved ones in order, each once; a layout saved under a look-alike of a built-in
    // name (before such names were refused) is left out, as that name stands for the built-in layout.
    std::vector<std::u16string> GetWorkspaceNames() const;
    const std::u16string& GetCurrentWorkspaceName() const;
    // The built-in name that the name stands for: one equal to it with the white space around both trimmed and
    // their case ignored, so that a look-alike of a built-in name names the built-in layout; empty for none.
    std::u16string BuiltInNameOf(const std::u16string& name) const;
    bool IsBuiltInWorkspace(const std::u16string& name) const;
    // A built-in layout (by any look-alike of its name) or a saved layout has the name.
    bool HasWorkspace(const std::u16string& name) const;

    // Saves the layout in use under the name, which becomes the current one; a built-in name or a look-alike of one
    // is refused, so that the built-in layout stays what restoring it gives and no entry looks like it.
    bool SaveWorkspaceAs(const std::u16string& name);
    // The built-in (or saved) layout of the name, dropping how it was left; a name no layout has changes nothing.
    bool RestoreWorkspace(const std::u16string& name);
    // Keeps the layout in use as it is left, then takes the named one as it was last left.
    bool SwitchToWorkspace(const std::u16string& name);
    // A saved layout goes with the record of how it was left; built-in ones stay.
    bool DeleteWorkspace(const std::u16string& name);

    // The first layout file that could not be written since the last call, which forgets it: a command that writes
    // several files, or the same one again, tells the user of one failure.
    std::optional<WriteFailure> TakeWriteFailure();

private:
    bool ApplyFile(const std::filesystem::path& file, const std::u16string& name);
    bool ApplyBuiltIn(const std::u16string& name);
    bool WriteCurrent(const std::filesystem::path& file);
    std::filesystem::path FileOf(const qelcore::filesupport::Dir& dir, const std::u16string& name) const;

    Workspace* workspace_;
    workspaceutils::WorkspaceDirs dirs_;
    BuiltInWorkspaceProviderBase* provider_;
    platform::FileOperations* files_;
    std::optional<WriteFailure> unwritten_;
};

// The file name that stands for a layout's name: letters, digits, blanks, "-" and "_" as they are, every other
// byte as "%XX"; empty for a name that cannot be one.
std::string WorkspaceFileName(const std::u16string& name);

}
