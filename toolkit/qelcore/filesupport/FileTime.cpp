// Modification times as the file system records them, to the microsecond.
#include "toolkit/qelcore/filesupport/FileTime.h"

#include "platform/filetimes/FileTimes.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace qelcore::filesupport {

boost::posix_time::ptime ModificationTime(const std::filesystem::path& path)
{
    const std::optional<int64_t> micros = platform::modificationMicroseconds(path);
    if (!micros)
        return {};
    return boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)) + boost::posix_time::microseconds(*micros);
}

}
