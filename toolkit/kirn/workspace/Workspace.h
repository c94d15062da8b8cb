// The application's workspace as far as dialogs and drawing need it: the main window and its drawing supplier.
#pragma once

#include "toolkit/qelui/ui/OS_Window.h"

namespace kirn::workspace {

class Workspace {
public:
    explicit Workspace(qelui::ui::OS_Window* mainWindow) : mainWindow_(mainWindow) {}
    virtual ~Workspace();

    qelui::ui::OS_Window* GetMainTopLevelWindow() const { return mainWindow_.get(); }
    qelui::vellam::SupplierInterface* GetDrawSupplier() const;

private:
    boost::intrusive_ptr<qelui::ui::OS_Window> mainWindow_;
};

}
