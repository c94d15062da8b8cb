// Every kernel test process starts the kernel as the program does, after registering the setup
// procedures under test.
#include "kernel/tests/support/KernelTesting.h"
#include "kernel/tests/support/SetupProcsUnderTest.h"

namespace {

class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        kernel::testing::registerSetupProcsUnderTest();
        KrInit();
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

}
