// The installed error manager and the base's behaviour.
#include "toolkit/qelcore/config/ErrorManager.h"

#include "toolkit/qelcore/config/Error.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <exception>

namespace qelcore::config {

namespace {

// Holds the one installed ErrorManager, starting with the base, through which guarded work runs
// and errors are raised. The base turns exceptions into a status and a log entry.
std::unique_ptr<ErrorManager>& installed()
{
    static std::unique_ptr<ErrorManager> manager = std::make_unique<ErrorManager>();
    return manager;
}

}

ErrorManager::~ErrorManager() = default;

ErrorManager* ErrorManager::Get() { return installed().get(); }

void ErrorManager::Install(std::unique_ptr<ErrorManager> manager)
{
    // The former manager is destroyed here, so pointers from an earlier Get no longer hold.
    // Replacing null with a base keeps Get from returning null.
    installed() = manager ? std::move(manager) : std::make_unique<ErrorManager>();
}

int32_t ErrorManager::RunGuarded(GuardedTask task, void* first, void* second)
{
    // Stays 1 when the task throws before returning a status.
    int32_t status = 1;
    try {
        status = task(first, second);
    } catch (const std::exception& error) {
        utility::LogExceptionWithStack(&error);
    } catch (...) {
        // Null stands for an exception not derived from std::exception.
        utility::LogExceptionWithStack(nullptr);
    }
    task = nullptr;
    return status;
}

void ErrorManager::ThrowError(int32_t code, const std::string& key, int32_t value1, int32_t value2, bool show,
                              const std::vector<std::u16string>& replacements)
{
    throw Error(code, key, value1, value2, show,
                utility::ReplaceInString(Localizer::Get()->GetLocalizedString(key), replacements));
}

int32_t RunGuarded(const std::function<void()>& work)
{
    // The lambda refers to work by reference, so a replacement manager must not keep the task
    // beyond this call.
    return ErrorManager::Get()->RunGuarded(
        [&work](void*, void*) {
            work();
            return 0;
        },
        nullptr, nullptr);
}

}
