// Time-stamped file names.
#include "telemetry/capture/TimeStampedName.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdio>

namespace telemetry {

// Reads the local clock to the microsecond and passes it to the overload below, which does all the
// formatting and can be given a fixed time for a predictable name.
std::string makeTimeStampedName(std::string_view name, std::string_view suffix)
{
    return makeTimeStampedName(name, suffix, boost::posix_time::microsec_clock::local_time());
}

std::string makeTimeStampedName(std::string_view name, std::string_view suffix,
                                const boost::posix_time::ptime& localTime)
{
    const auto date = localTime.date().year_month_day();
    const auto time = localTime.time_of_day();
    // Ticks per second depend on how the library was built, so the fraction is scaled: at
    // 1000000000 ticks a second, 5000000 ticks give 5000 micros, written as ".005000".
    const long long micros = time.fractional_seconds() * 1000000LL
        / boost::posix_time::time_duration::ticks_per_second();

    char stamp[48];
    int length = std::snprintf(stamp, sizeof stamp, "%d%02d%02dT%02d%02d%02d", int(date.year),
                               int(date.month), int(date.day), int(time.hours()),
                               int(time.minutes()), int(time.seconds()));
    if (micros != 0)
        length += std::snprintf(stamp + length, sizeof stamp - length, ".%06lld", micros);

    std::string result;
    // The extra 1 is the space between name and stamp.
    result.reserve(name.size() + 1 + length + suffix.size());
    result.append(name).append(" ").append(stamp, length).append(suffix);
    return result;
}

}
