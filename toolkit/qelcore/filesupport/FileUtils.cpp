// Copies, and unique files made by the platform.
#include "toolkit/qelcore/filesupport/FileUtils.h"

#include "platform/tempfiles/TempFile.h"

namespace qelcore::filesupport::FileUtils {

// Copies files and makes uniquely named ones, turning the error codes of the calls beneath into
// FileException with the paths in the message. Each function checks its error code before it
// returns, so a File that comes back from CreateUniqueFile names a file already created.
void Copy(const File& source, const File& destination)
{
    std::error_code error;
    std::filesystem::copy_file(source.Path(), destination.Path(), std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        throw FileException("cannot copy " + source.Path().string() + " to " + destination.Path().string() + ": " +
                            error.message());
}

File CreateUniqueFile(const Dir& folder, const std::string& prefix)
{
    std::error_code error;
    const std::filesystem::path path = platform::createUniqueFile(folder.Path(), prefix, error);
    if (error)
        throw FileException("cannot create a file in " + folder.Path().string() + ": " + error.message());
    return File(path);
}

}
