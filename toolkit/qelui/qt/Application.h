// The process's QApplication: made on the chosen platform, with numbers read and written in the C locale.
#pragma once

#include <memory>

class QApplication;

namespace qelui::qt {

enum class PlatformChoice {
    Offscreen,                 // always offscreen
    EnvironmentElseOffscreen,  // QT_QPA_PLATFORM, else offscreen
    EnvironmentElseDisplay,    // QT_QPA_PLATFORM, else the display when DISPLAY is set, else offscreen
};

// Qt sets the user's locale while it starts; LC_NUMERIC goes back to "C" so that "1.5" stays "1.5". Null when the
// platform is xcb and DISPLAY is empty (Qt would end the process).
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, PlatformChoice choice);

}
