// File names carrying the local time they were made at: "<name> <yyyymmdd>T<hhmmss>[.uuuuuu]<suffix>".
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <string_view>

namespace telemetry {

// Uses the current local time.
std::string makeTimeStampedName(std::string_view name, std::string_view suffix);

// Uses the given local time; the fraction is written only when it is not zero.
std::string makeTimeStampedName(std::string_view name, std::string_view suffix,
                                const boost::posix_time::ptime& localTime);

}
