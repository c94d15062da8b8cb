// JSON number texts as the parser targets read them: integer fields like atoi, double fields like atof.
#include "telemetry/capture/browser/JsonNumbers.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace telemetry {

int32_t jsonInteger(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<int32_t>::min()
                                                    : std::numeric_limits<int32_t>::max();
    if (error != std::errc())
        return 0;
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

double jsonDouble(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc())
        return value;
    if (error == std::errc::result_out_of_range)
        return std::strtod(std::string(text).c_str(), nullptr);
    return 0;
}

}
