// The program's error manager: where guarded tasks end and how the core's errors are raised.
#pragma once

#include "toolkit/qelcore/config/Error.h"
#include "toolkit/qelcore/config/ErrorManager.h"

#include <exception>
#include <string>
#include <vector>

namespace pelisca {

// The UI framework's error: code, localised text, two values and whether the user is to see it.
using WendleException = qelcore::config::Error;

class ErrorManager final : public qelcore::config::ErrorManager {
public:
    // 1 when the task failed or a script error passed the kernel while it ran, else the task's status.
    // A LuaException was reported already; an Error that is to be shown gives the serious-error report;
    // std::bad_alloc is logged and reported as running out of memory, each time; anything else is logged
    // and gives the serious-error report.
    int32_t RunGuarded(GuardedTask task, void* first, void* second) override;

    // Writes the key to standard output, logs it (with the native stack when it is to be shown, else as
    // harmless), then throws WendleException with the key's localised text; an empty text becomes
    // "Unknown error in QEL library".
    [[noreturn]] void ThrowError(int32_t code, const std::string& key, int32_t value1, int32_t value2, bool show,
                                 const std::vector<std::u16string>& replacements) override;
};

// The framework's error interpreter: a WendleException's text (empty when it is not to be shown), true;
// false for any other exception.
bool InterpretError(const std::exception& error, std::u16string& text);

// Set by the kernel's throw hook whenever a script error passes it; RunGuarded watches it per task.
void NoteScriptErrorReported();

}
