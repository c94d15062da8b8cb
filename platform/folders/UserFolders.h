// The temporary and home folders of the current user, and folders that only that user may enter.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// TMPDIR when set and not empty, else /tmp; whether it exists is not checked.
std::filesystem::path temporaryFolder();

// HOME when set and not empty, else the home folder of the account; empty when neither is known.
std::filesystem::path userHomeFolder();

// XDG_DATA_HOME when set and not empty, else ".local/share" in the home folder; empty when neither is known. Whether
// it exists is not checked.
std::filesystem::path userDataFolder();

// The effective user's id in decimal, for names that must differ between users.
std::string currentUserTag();

// Creates the folder with mode 0700 when it is missing (its parent must exist), then checks that
// it is a folder and not a link, owned by the current user, and takes away any access by others.
// Throws std::filesystem::filesystem_error when any of that fails.
void ensurePrivateFolder(const std::filesystem::path& folder);

}
