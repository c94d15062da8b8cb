// The queries' test processes start the scripting kernel once, as the program does.
#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

namespace {

class ScriptKernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { KrInit(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ScriptKernelEnvironment);

}
