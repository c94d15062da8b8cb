// Host services of the driver: the program's own, with the driver's main thread.
#include "tools/script/HostServices.h"

#include "app/host/Demangler.h"
#include "app/host/ErrorHooks.h"
#include "app/host/ErrorManager.h"

namespace tools {

void installHostErrorHandling()
{
    qelcore::config::ErrorManager::Install(std::make_unique<pelisca::ErrorManager>());
    pelisca::InstallErrorHooks();
}

DemanglerRun::DemanglerRun(bool start) : started_(start)
{
    if (started_)
        pelisca::StartDemangler();
}

DemanglerRun::~DemanglerRun()
{
    if (started_)
        pelisca::StopDemangler();
}

}
