// The process's QApplication on the chosen platform, numbers in the C locale.
#include "toolkit/qelui/qt/Application.h"

#include <QApplication>

#include <clocale>

namespace qelui::qt {

namespace {

// Settles the platform through QT_QPA_PLATFORM, which Qt reads while the QApplication is
// constructed, so the choice and the display check both have to come first.
void choosePlatform(PlatformChoice choice)
{
    const bool fromEnvironment = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choice == PlatformChoice::Offscreen || (!fromEnvironment && choice == PlatformChoice::EnvironmentElseOffscreen) ||
        (!fromEnvironment && qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// This applies to a platform named by the environment: "xcb" with DISPLAY empty is kept by
// choosePlatform unless the choice is Offscreen, and ends here.
bool needsMissingDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return (platform == "xcb" || platform.startsWith("xcb:")) && qEnvironmentVariableIsEmpty("DISPLAY");
}

}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, PlatformChoice choice)
{
    choosePlatform(choice);
    if (needsMissingDisplay())
        return nullptr;
    auto application = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

}
