// A test process with Qt (the toolkit's and the bindings' tests): offscreen, one QApplication for every test,
// numbers read in the C locale.
#include "toolkit/qelui/qt/Application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The test's own folders (HOME, the XDG folders and the runtime folder) come from the test entry;
        // documents stay inside them too.
        qunsetenv("XDG_DOCUMENTS_DIR");
        static int argc = 1;
        static char name[] = "profiler_tests";
        static char* argv[] = {name, nullptr};
        application_ = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}
