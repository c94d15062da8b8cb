// The file clock read as the system clock: both are read together, so the offset between them is exact to
// well under a microsecond.
#include "toolkit/qelcore/filesupport/FileTime.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <chrono>

namespace qelcore::filesupport {

boost::posix_time::ptime ModificationTime(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
        return {};
    using namespace std::chrono;
    const auto system = system_clock::now() + duration_cast<system_clock::duration>(
                                                  written - std::filesystem::file_time_type::clock::now());
    const int64_t micros = duration_cast<microseconds>(system.time_since_epoch()).count();
    return boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)) + boost::posix_time::microseconds(micros);
}

}
