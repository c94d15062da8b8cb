// The toolkit tests' process: offscreen Qt, one QApplication for every test, numbers read in the C locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <clocale>
#include <memory>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt wants a runtime folder of the user's own; the test's private temporary folder holds one.
        const QString runtime = QDir(qEnvironmentVariable("TMPDIR", "/tmp")).filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // Settings and documents stay inside the test's own folders too.
        qputenv("XDG_CONFIG_HOME", QDir(qEnvironmentVariable("HOME")).filePath("config").toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
        static int argc = 1;
        static char name[] = "toolkit_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}
