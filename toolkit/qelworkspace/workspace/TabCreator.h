// Makes the panels of one tab type when the workspace needs one: shown for the first time, reanimated or loaded.
#pragma once

#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <string>

namespace qelworkspace::workspace {

class TabCreator {
public:
    explicit TabCreator(const std::string& tabType) : tabType_(tabType) {}
    virtual ~TabCreator();
    TabCreator(const TabCreator&) = delete;
    TabCreator& operator=(const TabCreator&) = delete;

    const std::string& GetTabType() const { return tabType_; }
    // A new panel for the frame that will hold it; null when none can be made.
    virtual TabPanelP CreateTabPanel(Workspace* workspace, WorkspaceFrameBase* frame) = 0;

private:
    std::string tabType_;
};

}
