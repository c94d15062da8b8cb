// A frame shown as a QTabWidget: one page per panel host, movable tabs, close buttons where panels allow closing,
// no bar for a lone tabless panel, and a flyout button with the front panel's menu.
#pragma once

#include "toolkit/qelworkspace/qt/PanelHost.h"
#include "toolkit/qelworkspace/workspace/WorkspaceFrameBase.h"

#include <QTabWidget>

#include <functional>

namespace qelworkspace::qt {

class FrameView : public QTabWidget {
public:
    // The function gives the host of a panel.
    using HostOf = std::function<PanelHost*(workspace::TabPanel*)>;

    // While busy is true the view is being set from the model: changes of its own are no user's.
    FrameView(HostOf hostOf, const bool& busy);
    ~FrameView() override;

    workspace::WorkspaceFrameBase* GetFrame() const { return frame_; }
    // Shows the frame's tabs; pages of panels it no longer holds leave.
    void Sync(workspace::WorkspaceFrameBase* frame);
    // Takes every page out, leaving the frame behind.
    void Release();

private:
    // Close buttons on the tabs of panels that allow closing, and only on those.
    void SyncCloseButtons();
    workspace::TabPanel* PanelAt(int index) const;
    void FrontChosen(int index);
    void CloseRequested(int index);
    void Moved(int from, int to);
    void ShowFlyoutMenu();

    HostOf hostOf_;
    const bool& busy_;
    workspace::WorkspaceFrameBase* frame_ = nullptr;
};

}
