// Test entry: every test process runs with folders of its own (see PrivateFolders), removed at exit.
#include "platform/testenv/PrivateFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::testenv::PrivateFolders folders;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
