// The window that owns the application's modal dialogs.
#pragma once

namespace qelui::ui {
class OS_Window;
}

namespace qellua::services {

// The workspace's main top-level window; null without an application, a workspace or a main window.
qelui::ui::OS_Window* MainWindow();

}
