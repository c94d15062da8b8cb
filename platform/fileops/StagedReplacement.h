// Replacing a file as a whole so that neither a failure part way nor a power cut leaves less than one whole file under
// its name: the new file is made under a hidden name beside it, synced, renamed over it, and the folder synced.
#pragma once

#include "platform/fileops/FileOperations.h"
#include "platform/fileops/ReplacedFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// What the new file holds.
struct NewContents {
    // The bytes `write` gives; where the replaced file is rewritten in place they are reserved before the first write.
    std::uint64_t length = 0;
    std::function<std::error_code(OutputFile& out)> write;
    // A file holding the contents already that may go: it is renamed to the hidden name rather than copied there.
    // Where the replaced file is rewritten in place, `write` copies it and it is then removed.
    std::filesystem::path movable;
    // The new file's mode: this one, else the replaced file's, else `creationMode` less the umask.
    std::optional<std::filesystem::perms> mode;
    std::filesystem::perms creationMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // Told the new file once it holds the contents, synced, before it replaces the old one: the file under the hidden
    // name, or the replaced file itself where it is rewritten in place. A caller may open it there, to know the file
    // it made whatever later comes under its name.
    std::function<void(const std::filesystem::path& made)> made;
};

// How a replacement ended.
struct Replacement {
    std::error_code error;  // none once the new file is in place and synced
    std::string step;       // the step that failed, as "cannot rename the new file over the old one"
    std::filesystem::path from, to;  // the files that step worked on
    // Where the movable file is now: where it was, unless the replacement took it (the replaced file's name, even when
    // only the folder's sync failed; gone after a rewrite in place), or it could not be put back (the hidden name).
    std::filesystem::path movableAt;
};

// Replaces the file (ReplacedFile.h's rule) with the contents. A failure before the rename leaves the old file as it
// was and no new file behind; where its folder takes no new file it is rewritten in place, and a full disk still
// keeps its old bytes, since their room is reserved before anything is written. A rewrite in place has no old file to
// fall back on: a write that fails after the reservation for another reason (a read or device error) leaves the new
// bytes up to the failure followed by the old ones.
Replacement replaceWhole(FileOperations& files, const ReplacedFile& replaced, const NewContents& contents);

// The contents of a file, copied: its first `limit` bytes, all of them when it is shorter; its mode is the one a new
// file is created with.
NewContents contentsOf(const std::filesystem::path& file, std::error_code& error, std::uint64_t limit = UINT64_MAX);

}
