// The tools of a tools tab by id.
#pragma once

#include "toolkit/qelworkspace/sharedui/ToolPictureButton.h"

#include <map>

namespace qelworkspace::sharedui {

class ToolsTab;

class ToolMap {
public:
    ToolMap();
    ~ToolMap();

    // Null for an id that names no tool.
    ToolPictureButton* GetToolButtonFromToolID(int32_t toolId) const;
    // Keeps the button under its tool's id (a later one of the same id takes its place) and puts it on the tab.
    void AddButtonToToolTab(const ToolPictureButtonP& button, ToolsTab* tab);

private:
    std::map<int32_t, ToolPictureButtonP> buttons_;
};

}
