// Layout options, KEY=V or a flag, read into a view's attributes: of layout-solve lines and dialog descriptions.
#pragma once

#include "qellua/layout/LayoutTypes.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qeltollusarn {

// An option that cannot be read; the message is its reason.
class BadOption : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every number of an option lies within this bound, so that no sum of the solver's overflows.
constexpr std::int32_t kNumberLimit = 100000;

std::int32_t ParseNumber(const std::string& token);

struct ViewOptions {
    morvane::LayoutAttributes attributes;
    bool container = true;
    bool first = false;
    bool hidden = false;
    std::optional<std::int32_t> wrappedArea; // twopass=K
};

// Reads KIND and the options after it; throws BadOption.
ViewOptions ParseViewOptions(const std::string& kind, const std::vector<std::string>& options);

} // namespace qeltollusarn
