// The program's version texts.
#pragma once

namespace pelisca {

// Major, minor and patch version and the build number.
constexpr const char* kFullVersion = "1.1.1.354079";

}
