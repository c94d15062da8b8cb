// Detached children: posix_spawnp, and a thread that waits for the child's end so that it leaves no zombie.
#include "platform/subprocess/DetachedProcess.h"

#include "platform/subprocess/Spawn.h"

#include <thread>

namespace platform {

bool startDetachedProcess(const std::vector<std::string>& arguments)
{
    pid_t child = -1;
    if (subprocess::spawn(arguments, true, {}, child) != 0)
        return false;
    std::thread([child] { subprocess::reap(child); }).detach();
    return true;
}

}
