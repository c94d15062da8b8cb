// The module of an address, as the dynamic loader knows it.
#include "platform/modulepath/ModulePath.h"

#include <dlfcn.h>

#include <system_error>

namespace platform {

std::filesystem::path modulePathOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
        return {};
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname) : path;
}

}
