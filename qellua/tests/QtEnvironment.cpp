// The bindings tests' process: one offscreen QApplication for every test.
#include "toolkit/qelui/qt/Application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// Creates the application before the first test and destroys it after the last.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "qellua_tests";
        static char* argv[] = {name, nullptr};
        application_ = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before the tests are run. GoogleTest takes ownership
// and deletes the object.
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}
