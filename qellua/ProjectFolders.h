// The program's project folder, as the bindings give it.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"

namespace qel::lua::utility {

// The core library's resources folder, taken once and kept for the process.
qelcore::filesupport::Dir GetProjectBaseDir();

}
