// The main window shown as a QMainWindow: the client area is the window node's widget, holding a host widget
// per static element and the tree of splitter and frame views, each placed where the model laid it out.
#pragma once

#include "toolkit/qelworkspace/qt/FrameView.h"
#include "toolkit/qelworkspace/qt/SplitterView.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

namespace qelworkspace::qt {

class MainWindowView : public QMainWindow, public workspace::TopLevelWindowView {
public:
    explicit MainWindowView(workspace::TopLevelWindow& window);
    ~MainWindowView() override;

    void Refresh() override;

    QWidget* ClientArea() const;
    // The widget that shows the node, or null.
    QWidget* WidgetOf(const workspace::LayoutNode* node) const;
    QWidget* HostWidgetOf(const workspace::TabPanel* panel) const;
    // Resizes the window so that its client area has the size.
    void ResizeClient(int width, int height);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ClientWatcher;
    void Sync();
    void SyncHosts();
    void SyncStatics();
    QWidget* SyncNode(workspace::LayoutNode* node, std::map<const workspace::LayoutNode*, QWidget*>& widgets);
    void PlaceTree();
    void ApplySplitterSizes();
    void Retire(QWidget* widget);
    // Takes the tree's widgets out of the window, parents first; they are then the caller's.
    std::vector<QWidget*> TakeTreeApart();
    PanelHost* HostOf(workspace::TabPanel* panel);
    void BoundsChangedByUser();

    workspace::TopLevelWindow& window_;
    std::unique_ptr<QObject> clientWatcher_;
    std::map<const workspace::TabPanel*, PanelHostP> hosts_;
    std::map<const workspace::LayoutNode*, QWidget*> widgets_;
    qelcore::geom::Rect32 appliedBounds_;
    bool refreshing_ = false;
    bool pending_ = false;
};

std::unique_ptr<workspace::TopLevelWindowView> MakeMainWindowView(workspace::TopLevelWindow& window);

}
