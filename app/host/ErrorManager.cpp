// Guarded tasks and raised errors of the program.
#include "app/host/ErrorManager.h"

#include "app/host/ErrorReports.h"
#include "app/host/LuaException.h"

#include "platform/consolelog/ConsoleLog.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <cstdio>
#include <new>
#include <utility>

namespace pelisca {

namespace {

// Runs tasks behind a catch-all, turning what escapes them into a status and, where one is still
// due, a report; it also raises the framework's errors. A task fails in two ways: an exception
// reaches RunGuarded, or scriptErrorReported shows that a script error was raised but caught
// further in. ThrowError makes the exceptions that reportFailedTask and InterpretError later pick
// out by type.
constexpr const char* unknownErrorKey = "$$$/tavrel/app/UnknownQEL=Unknown error in QEL library";

// Main thread only, as the tasks and the kernel's hooks are.
bool scriptErrorReported = false;

// Reports what left a task; the exception is the one being handled.
void reportFailedTask()
{
    try {
        // Rethrows the exception in hand so that its type picks the handler. This needs an active
        // catch block: without one, a bare throw ends the program.
        throw;
    } catch (const LuaException&) {
    } catch (const WendleException& error) {
        if (error.ShouldShow())
            ShowSeriousErrorDialog();
    } catch (const std::bad_alloc& error) {
        // This handler has to stand before the one for std::exception, its base, which would
        // otherwise take it and give the wrong report.
        platform::LogExceptionWithStack(&error);
        ShowOutOfMemoryDialog();
    } catch (const std::exception& error) {
        platform::LogExceptionWithStack(&error);
        ShowSeriousErrorDialog();
    } catch (...) {
        platform::LogExceptionWithStack(nullptr);
        ShowSeriousErrorDialog();
    }
}

std::u16string localized(const std::string& key)
{
    return qelcore::config::Localizer::Get()->GetLocalizedString(key);
}

}

void NoteScriptErrorReported()
{
    scriptErrorReported = true;
}

int32_t ErrorManager::RunGuarded(GuardedTask task, void* first, void* second)
{
    // a task inside a task: the outer one still sees the script errors from before and during it
    const bool outer = std::exchange(scriptErrorReported, false);
    int32_t status = 1;
    try {
        status = task(first, second);
        if (scriptErrorReported)
            status = 1;
    } catch (...) {
        reportFailedTask();
        status = 1;
    }
    task = nullptr;
    // An inner task must not wipe the outer one's mark: with outer true and a clean inner run,
    // false || true leaves the flag set, while the inner task still returns its own status.
    scriptErrorReported = scriptErrorReported || outer;
    return status;
}

void ErrorManager::ThrowError(int32_t code, const std::string& key, int32_t value1, int32_t value2, bool show,
                              const std::vector<std::u16string>& replacements)
{
    std::printf("%s\n", key.c_str());
    std::fflush(stdout);
    if (show) {
        platform::LogMessageWithStack(key);
    } else {
        platform::WriteConsoleLogLine("Harmless exception:");
        platform::WriteConsoleLogLine(key);
    }
    std::u16string text = qelcore::utility::ReplaceInString(localized(key), replacements);
    // Falls back in two steps: the localised general message, then the default text held in its
    // key.
    if (text.empty())
        text = localized(unknownErrorKey);
    if (text.empty())
        text = qelcore::utility::UTF8to16(qelcore::config::DefaultTextOfKey(unknownErrorKey));
    throw WendleException(code, key, value1, value2, show, std::move(text));
}

bool InterpretError(const std::exception& error, std::u16string& text)
{
    const auto* framework = dynamic_cast<const WendleException*>(&error);
    if (!framework)
        return false;
    text = framework->ShouldShow() ? framework->GetText() : std::u16string();
    return true;
}

}
