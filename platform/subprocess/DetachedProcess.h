// Programs started and left to run on their own.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts arguments[0], looked up on PATH when it holds no "/", with the other arguments, without a
// shell; the child shares this process's standard streams and nothing else and is reaped when it
// ends. False when it could not be started.
bool startDetachedProcess(const std::vector<std::string>& arguments);

}
