// The process environment.
#pragma once

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> environmentVariable(const char* name);
// Sets the variable, or removes it when `value` is empty.
void setEnvironmentVariable(const char* name, const std::optional<std::string>& value);

}
