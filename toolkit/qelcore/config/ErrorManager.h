// The error manager: the one place where the core runs guarded tasks and raises its errors, replaceable by the application.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelcore::config {

class ErrorManager {
public:
    // A task gets the two arguments given to RunGuarded and returns its status.
    using GuardedTask = std::function<int32_t(void*, void*)>;

    ErrorManager() = default;
    virtual ~ErrorManager();
    ErrorManager(const ErrorManager&) = delete;
    ErrorManager& operator=(const ErrorManager&) = delete;

    // The installed manager; without one, this base.
    static ErrorManager* Get();
    // Installs the application's manager (null goes back to the base).
    static void Install(std::unique_ptr<ErrorManager> manager);

    // Runs the task and returns its status; nothing leaves it. The base logs an exception with the
    // native stack and returns 1. The task is released before the call returns.
    virtual int32_t RunGuarded(GuardedTask task, void* first, void* second);

    // Raises the error of the key ("$$$/path=default text"): the base throws Error with the key's
    // localised text, the replacements put in place of its markers @0 to @3.
    [[noreturn]] virtual void ThrowError(int32_t code, const std::string& key, int32_t value1, int32_t value2,
                                         bool show, const std::vector<std::u16string>& replacements);
};

// Runs the work through the installed manager; 1 when it failed, else 0.
int32_t RunGuarded(const std::function<void()>& work);

}
