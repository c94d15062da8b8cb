// Running work whose exceptions must not escape: whatever it throws goes to a handler instead.
#pragma once

#include <exception>

namespace telemetry {

// Runs `work`; an exception it throws is handed to `onFailure` as a pointer, null for one that is
// no std::exception. False when `work` threw.
template <typename Work, typename OnFailure>
bool runCatching(Work&& work, OnFailure&& onFailure)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        onFailure(&error);
    } catch (...) {
        onFailure(nullptr);
    }
    return false;
}

}
