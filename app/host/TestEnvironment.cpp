// The unit-test switch.
#include "app/host/TestEnvironment.h"

#include <atomic>

namespace pelisca {

namespace {

// One process-wide flag, off until set; being atomic, it may be read during a write.
std::atomic<bool> unitTestEnvironment{false};

}

void setUnitTestEnvironment(bool on)
{
    unitTestEnvironment.store(on);
}

bool isUnitTestEnvironment()
{
    return unitTestEnvironment.load();
}

}
