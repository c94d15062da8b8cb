// Thread names through pthread_setname_np.
#include "platform/threadname/ThreadName.h"

#include <pthread.h>
#include <string>

namespace platform {

// Cuts the name to 15 bytes first, because pthread_setname_np refuses a longer one outright.
void nameCurrentThread(const char* name)
{
    pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

}
