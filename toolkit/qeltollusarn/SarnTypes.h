// The value types of the dialog library's interface: action values and the sheets a description is read against.
#pragma once

#include "qellua/layout/Name.h"

#include <string>
#include <variant>

namespace morvane {

// A sheet of cells a description could bind its controls to; descriptions of ours bind nothing.
class sheet_t {};

namespace version_1 {
// The value an action is sent with; buttons send none.
using any_regular_t = std::variant<std::monostate, bool, double, std::string>;
}

using version_1::any_regular_t;

}
