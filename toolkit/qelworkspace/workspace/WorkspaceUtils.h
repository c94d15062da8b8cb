// What callers do with the workspace: create, reanimate, toggle, close, move and find panels, maximise frames.
#pragma once

#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <string>

namespace qelworkspace::workspace {

class WorkspaceFrameBase;

namespace WorkspaceUtils {

// A shown panel of the type comes to the front; a closed one comes back in its frame and place with its state
// (a proxy frame returning where it was); otherwise a new one goes to the last touched frame. Null when the type
// has no creator.
TabPanel* CreateOrReanimateTab(Workspace* workspace, const std::string& tabType);
// A shown panel behind its frame's front tab comes to the front when asked; any other shown one closes; a closed
// one comes back.
void ToggleTabState(Workspace* workspace, const std::string& tabType, bool bringToFront);
// Keeps the panel's state in its frame for reanimation; an emptied frame becomes a proxy. False when the panel
// does not allow it, is no live panel, or panels are being told to save or load their state.
bool CloseTab(Workspace* workspace, const TabPanelP& panel);
// Puts the type on the main window's top edge, or takes it away when it is there.
void ToggleToolbarTabState(Workspace* workspace, const std::string& tabType);
// Whether a panel of the type shows in a frame or at an edge, and whether it is in front there.
bool TabIsShown(Workspace* workspace, const std::string& tabType, bool* frontMost);
TabPanel* FindTabFromTabPanelID(Workspace* workspace, uint32_t id);
// The first panel of the type in tree order, then at the edges; the index is its place in its frame.
TabPanel* FindFirstTabOfType(Workspace* workspace, const std::string& tabType, int32_t* index = nullptr);
// Answers whether the frame is maximised now.
bool ToggleThisFrameMaximizationState(Workspace* workspace, WorkspaceFrameBase* frame);
// Moves a panel of the tree to the place in another frame (or its own), in front; false when either is not there.
bool MoveTab(Workspace* workspace, TabPanel* panel, WorkspaceFrameBase* frame, int32_t place);

}

}
