// Module paths from the platform's loader.
#include "toolkit/qelcore/utility/ModulePath.h"

#include "platform/modulepath/ModulePath.h"

namespace qelcore::utility {

std::filesystem::path GetModulePath(ModuleHandle module) { return platform::modulePathOf(module); }

}
