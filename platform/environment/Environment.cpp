// Process environment on Linux.
#include "platform/environment/Environment.h"

#include <cstdlib>

namespace platform {

// Reads and changes process variables through the C library, telling an unset variable (nullopt)
// from one set to an empty string.
std::optional<std::string> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setEnvironmentVariable(const char* name, const std::optional<std::string>& value)
{
    // The last argument 1 makes setenv overwrite a value already there.
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}
