// The application's workspace: the docking workspace with the main window that dialogs and drawing take.
#pragma once

#include "toolkit/qelworkspace/workspace/Workspace.h"

namespace kirn::workspace {

class Workspace : public qelworkspace::workspace::Workspace {
public:
    explicit Workspace(bool withView = true) : qelworkspace::workspace::Workspace(withView) {}
    ~Workspace() override;
};

}
