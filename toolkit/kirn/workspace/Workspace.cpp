// The workspace's supplier is its main window's, else the system's.
#include "toolkit/kirn/workspace/Workspace.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace kirn::workspace {

Workspace::~Workspace() = default;

qelui::vellam::SupplierInterface* Workspace::GetDrawSupplier() const
{
    return mainWindow_ ? mainWindow_->GetSupplier() : qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
}

}
