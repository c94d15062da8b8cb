// A file's modification time as a date-time.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <filesystem>

namespace qelcore::filesupport {

// In universal time; not_a_date_time when the system cannot tell.
boost::posix_time::ptime ModificationTime(const std::filesystem::path& path);

}
