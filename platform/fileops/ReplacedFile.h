// The rule of a save that replaces a file as a whole: the file it writes to, the mode that file keeps, and when it is
// rewritten in place rather than through a new file beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

// The file a save to a path replaces: the one the path names once links are followed, so that a link stays a link
// (one that leads nowhere names the file it would make); with the permissions of the file there, which the new file
// takes, none when nothing is there yet.
struct ReplacedFile {
    std::filesystem::path file;
    std::optional<std::filesystem::perms> permissions;
};

// Anything there but a regular file is refused (invalid_argument): a pipe or a device is never written as a file.
ReplacedFile replacedFileOf(const std::filesystem::path& path, std::error_code& error);

// Whether the new file that could not be made beside the replaced one, for that reason, leaves rewriting it in place
// as the only way: the file is there and its folder takes no new file. Such a rewrite keeps the old bytes only when
// it fails before its first write.
bool rewritesInPlace(const ReplacedFile& replaced, const std::error_code& besideError);

// The replaced file opened for writing over its bytes from its start, not cut, without waiting on what is no regular
// file (then refused, invalid_argument) and never created; -1 with the reason otherwise.
int openInPlace(const std::filesystem::path& file, std::error_code& error);

}
