// JSON number texts as the parser targets read them: integer fields like atoi, double fields like atof.
#pragma once

#include <cstdint>
#include <string_view>

namespace telemetry {

// The leading integer part of the text ("12.9" gives 12, "1e5" gives 1), saturated to 32 bits.
int32_t jsonInteger(std::string_view text);
// The value of the text; beyond the range of a double it is an infinity or 0.
double jsonDouble(std::string_view text);

}
