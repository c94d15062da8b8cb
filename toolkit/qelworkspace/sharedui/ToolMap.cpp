// The map holds the buttons; the tab shows them.
#include "toolkit/qelworkspace/sharedui/ToolMap.h"

#include "toolkit/qelworkspace/sharedui/ToolsTab.h"

namespace qelworkspace::sharedui {

// Looks buttons up by tool id and hands each added button on to a tab, so map and tab share its
// ownership; with a null tab the map alone keeps it.
ToolMap::ToolMap() = default;

ToolMap::~ToolMap() = default;

ToolPictureButton* ToolMap::GetToolButtonFromToolID(int32_t toolId) const
{
    const auto found = buttons_.find(toolId);
    return found == buttons_.end() ? nullptr : found->second.get();
}

void ToolMap::AddButtonToToolTab(const ToolPictureButtonP& button, ToolsTab* tab)
{
    buttons_[button->GetToolID()] = button;
    if (tab)
        tab->AddToolButton(button);
}

}
