// The docked panel: a node that the workspace holds in a frame, known by a workspace-wide id and its tab type.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelcore::proplist {
class PropList;
}
namespace qelui::utility {
class OSMenu;
}

namespace qelworkspace::workspace {

class Workspace;
class WorkspaceFrameBase;
using Point32 = qelcore::geom::PointT<int32_t>;

class TabPanel : public qelui::ui::UI_SubView {
public:
    // The panel takes the workspace's next id; it starts hidden until the workspace shows it.
    TabPanel(Workspace* workspace, WorkspaceFrameBase* frame, const std::string& tabType, const std::u16string& displayName);
    ~TabPanel() override;

    uint32_t GetID() const { return id_; }
    const std::u16string& GetName() const { return name_; }
    const std::string& GetTabType() const { return tabType_; }
    // Null once the workspace let the panel go.
    Workspace* GetWorkspace() const { return workspace_; }
    WorkspaceFrameBase* GetFrame() const { return frame_; }

    virtual bool AllowClose() const { return true; }
    // A lone tabless panel shows no tab bar.
    virtual bool AllowTabless() const { return false; }
    // True: the panel is now taller than wide.
    virtual void NotifyOrientationChanged(bool vertical) {}
    virtual void PopulateFlyoutMenu(qelui::utility::OSMenu* menu) {}
    virtual bool DoFlyoutMenuCommand(int32_t commandId) { return false; }
    // Appends the sizes the panel snaps to; a static element is as thick as the last one.
    virtual void DoGetSnapSizes(std::vector<Point32>& sizes) {}
    virtual void DoSaveStateData(qelcore::proplist::PropList* state) {}
    virtual void DoLoadStateData(qelcore::proplist::PropList* state) {}

private:
    friend class Workspace;
    friend class WorkspaceFrameBase;

    Workspace* workspace_;
    WorkspaceFrameBase* frame_;
    uint32_t id_;
    std::string tabType_;
    std::u16string name_;
};

using TabPanelP = boost::intrusive_ptr<TabPanel>;

}
