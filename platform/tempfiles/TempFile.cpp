// Unique files through mkstemp.
#include "platform/tempfiles/TempFile.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace platform {

std::filesystem::path createUniqueFile(const std::filesystem::path& folder, const std::string& prefix,
                                       std::error_code& error)
{
    error.clear();
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        error.assign(errno, std::generic_category());
        return {};
    }
    close(descriptor);
    return pattern;
}

}
