// Unique files through mkostemp.
#include "platform/tempfiles/TempFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Lets mkostemp choose the name and create the file in one step, then closes the descriptor; the
// caller gets only the path and has to remove the file.
std::filesystem::path createUniqueFile(const std::filesystem::path& folder, const std::string& prefix,
                                       std::error_code& error)
{
    error.clear();
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    // The chosen name is written over the X's in pattern itself.
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error.assign(errno, std::generic_category());
        return {};
    }
    close(descriptor);
    return pattern;
}

}
