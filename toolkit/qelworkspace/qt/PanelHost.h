// The widget of one panel: a child window of its own that paints the panel's nodes, follows the size Qt gives
// it, and makes the panel the focused one when it is pressed or takes the keyboard focus.
#pragma once

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <memory>

class QObject;
class QWidget;

namespace qelworkspace::qt {

class PanelHost : public qelui::ui::OS_ViewContainer {
public:
    explicit PanelHost(const workspace::TabPanelP& panel);
    ~PanelHost() override;

    QWidget* Widget() const { return static_cast<QWidget*>(GetPlatformWindow()); }
    workspace::TabPanel* GetPanel() const { return panel_.get(); }
    void UI_Draw(qelui::vellam::Vellam& context) override;

private:
    class Watcher;
    void Resized(int width, int height);
    void Touched();

    workspace::TabPanelP panel_;
    std::unique_ptr<QObject> watcher_;
    int orientation_ = -1;
};

using PanelHostP = boost::intrusive_ptr<PanelHost>;

}
