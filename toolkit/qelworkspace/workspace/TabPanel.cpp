// Panels draw and take input as any node; the workspace places, shows and hides them.
#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include "toolkit/qelworkspace/workspace/Workspace.h"

namespace qelworkspace::workspace {

TabPanel::TabPanel(Workspace* workspace, WorkspaceFrameBase* frame, const std::string& tabType,
                   const std::u16string& displayName)
    : workspace_(workspace), frame_(frame), id_(workspace ? workspace->TakeNextPanelID() : 0), tabType_(tabType),
      name_(displayName)
{
    UI_Node::UI_Show(false);
}

TabPanel::~TabPanel() = default;

}
