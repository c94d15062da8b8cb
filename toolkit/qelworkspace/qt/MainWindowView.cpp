// Every refresh makes Qt's widgets match the model: hosts for the live panels, views for the tree's nodes, the
// geometry of the last layout. Widgets of nodes that went are retired through the event loop.
#include "toolkit/qelworkspace/qt/MainWindowView.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QEvent>

#include <set>

namespace qelworkspace::qt {

using qelcore::utility::ToQString;

using workspace::LayoutNode;

namespace {

QRect toQ(const qelcore::geom::Rect32& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

}

// The client area's size is the model's.
class MainWindowView::ClientWatcher : public QObject {
public:
    explicit ClientWatcher(MainWindowView& view) : view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // The widget already has its new size when the event arrives, so it is read from
            // there. Returning false below lets the client area handle the event as well.
            const QWidget* client = view_.ClientArea();
            qelui::ui::UI_NodeManager::Get()->Guard([&] { view_.window_.SetClientSize(client->width(), client->height()); });
        }
        return false;
    }

private:
    MainWindowView& view_;
};

MainWindowView::MainWindowView(workspace::TopLevelWindow& window)
    : window_(window), clientWatcher_(std::make_unique<ClientWatcher>(*this))
{
    QWidget* client = ClientArea();
    setCentralWidget(client);
    client->show();
    // Installed before the window is shown, so the resize that comes with the first showing
    // reaches the model too.
    client->installEventFilter(clientWatcher_.get());
    show();
}

MainWindowView::~MainWindowView()
{
    // The order matters: the filter goes first so that the teardown reports no sizes, then pages
    // and hosts are unparented so that no deleted parent takes them along. The tree's own widgets
    // are deleted last, when nothing foreign is left inside them.
    ClientArea()->removeEventFilter(clientWatcher_.get());
    const std::vector<QWidget*> taken = TakeTreeApart();
    for (QWidget* widget : taken) {
        if (auto* frame = dynamic_cast<FrameView*>(widget))
            frame->Release();
    }
    for (const auto& [panel, host] : hosts_)
        host->Widget()->setParent(nullptr);
    // The client area belongs to the window node.
    takeCentralWidget()->setParent(nullptr);
    // Each widget was given a null parent in TakeTreeApart(), so deleting one does not delete
    // another in the list.
    for (QWidget* widget : taken)
        delete widget;
}

std::vector<QWidget*> MainWindowView::TakeTreeApart()
{
    // A widget taken out of a window walks the window's whole focus chain: the tree's widgets leave from the root
    // down, so that each walks only the part of the tree it takes with it.
    std::set<QWidget*> ours;
    for (const auto& [node, widget] : widgets_)
        ours.insert(widget);
    std::vector<QWidget*> taken;
    // Starts at the client area, which also holds a maximized frame taken out of its splitter. For
    // a splitter S with frames A and B, S is detached first, then A and B. Children outside the
    // tree, such as splitter handles, are passed over.
    std::vector<QWidget*> pending{ClientArea()};
    while (!pending.empty()) {
        QWidget* widget = pending.back();
        pending.pop_back();
        for (QObject* child : widget->children()) {
            if (auto* part = qobject_cast<QWidget*>(child); part && ours.count(part))
                pending.push_back(part);
        }
        if (widget != ClientArea()) {
            widget->setParent(nullptr);
            taken.push_back(widget);
        }
    }
    return taken;
}

QWidget* MainWindowView::ClientArea() const { return static_cast<QWidget*>(window_.GetWindowNode()->GetPlatformWindow()); }

QWidget* MainWindowView::WidgetOf(const LayoutNode* node) const
{
    // A null node is never a key, so it gives null; PlaceTree() relies on this when there is no
    // root or no maximized frame.
    const auto found = widgets_.find(node);
    return found == widgets_.end() ? nullptr : found->second;
}

QWidget* MainWindowView::HostWidgetOf(const workspace::TabPanel* panel) const
{
    const auto found = hosts_.find(panel);
    return found == hosts_.end() ? nullptr : found->second->Widget();
}

void MainWindowView::ResizeClient(int width, int height)
{
    // Adds what the window has beyond its client area. With a window 800 wide and a client area of
    // 790, a wish for 640 resizes the window to 650.
    resize(width + this->width() - ClientArea()->width(), height + this->height() - ClientArea()->height());
}

void MainWindowView::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    BoundsChangedByUser();
}

void MainWindowView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    BoundsChangedByUser();
}

void MainWindowView::BoundsChangedByUser()
{
    // geometry() leaves out the window's frame just as setGeometry() in Sync() does, so bounds
    // that go to the model and back do not drift by the title bar.
    const QRect frame = geometry();
    // Recorded during a refresh too, so that the next Sync() compares the model with what the
    // window really has. The model hears of it only outside a refresh and outside full screen,
    // which keeps the full screen size out of its bounds.
    appliedBounds_ = qelcore::geom::Rect32(frame.x(), frame.y(), frame.width(), frame.height());
    if (!refreshing_ && !isFullScreen())
        qelui::ui::UI_NodeManager::Get()->Guard([&] { window_.SetBounds(appliedBounds_); });
}

void MainWindowView::Refresh()
{
    // A refresh asked for while one runs is only noted, and the loop below makes another pass.
    // Three such calls during one pass cost one further pass, not three. The same flag is the busy
    // flag of the frame views.
    if (refreshing_) {
        pending_ = true;
        return;
    }
    refreshing_ = true;
    do {
        // Cleared before the pass, not after it, or a request made during the pass would be lost.
        pending_ = false;
        Sync();
    } while (pending_);
    refreshing_ = false;
}

// The steps build on each other: hosts exist before the frames ask for them, the new tree is
// linked before old widgets are retired, and placing comes last because it reads the new widget
// map.
void MainWindowView::Sync()
{
    setWindowTitle(ToQString(window_.UI_GetTitle()));
    setWindowFilePath(ToQString(window_.UI_GetRepresentedFilename()));
    if (window_.IsFullScreenMode() != isFullScreen())
        window_.IsFullScreenMode() ? showFullScreen() : showNormal();
    const qelcore::geom::Rect32& bounds = window_.GetBounds();
    if (!window_.IsFullScreenMode() && !bounds.IsEmpty() && bounds != appliedBounds_) {
        // Set ahead of setGeometry(), whose move and resize events write the window's actual
        // geometry over it.
        appliedBounds_ = bounds;
        setGeometry(toQ(bounds));
    }
    SyncHosts();
    SyncStatics();
    std::map<const LayoutNode*, QWidget*> widgets;
    if (window_.GetRoot())
        SyncNode(window_.GetRoot(), widgets);
    // A kept frame may still sit in a retired splitter, as when a splitter of A and B gives way to
    // A as the root. PlaceTree() then moves A to the client area before the event loop deletes the
    // splitter.
    for (const auto& [node, widget] : widgets_) {
        const auto kept = widgets.find(node);
        // The second test catches a node whose old view was of the other kind: SyncNode() made a
        // new one, and the old one has to go.
        if (kept == widgets.end() || kept->second != widget)
            Retire(widget);
    }
    widgets_ = std::move(widgets);
    PlaceTree();
}

PanelHost* MainWindowView::HostOf(workspace::TabPanel* panel)
{
    // The first request makes the host and the map keeps the reference. The host in turn holds its
    // panel, so a key's address cannot pass to another panel while the entry stands.
    PanelHostP& host = hosts_[panel];
    if (!host)
        host = new PanelHost(panel);
    return host.get();
}

void MainWindowView::SyncHosts()
{
    std::map<const workspace::TabPanel*, PanelHostP> live;
    const auto keep = [&](workspace::WorkspaceFrameBase* frame) {
        // HostOf() looks in the former map, so a panel that stays, or moves to another frame,
        // keeps its host and widget.
        for (const workspace::TabPanelP& panel : frame->GetTabs())
            live[panel.get()] = HostOf(panel.get());
    };
    for (int32_t type = 0; type < workspace::kStaticInsertionTypes; ++type) {
        if (workspace::WorkspaceFrameBase* frame = window_.GetStaticFrame(type))
            keep(frame);
    }
    workspace::ForEachNode(window_.GetRoot(), [&](LayoutNode* node) {
        if (workspace::WorkspaceFrameBase* frame = node->AsFrame())
            keep(frame);
    });
    hosts_.swap(live);
    // Hosts of panels that left: their widgets leave the frames now, the hosts go with the last reference.
    for (const auto& [panel, host] : live) {
        if (!hosts_.count(panel))
            host->Widget()->setParent(nullptr);
    }
}

void MainWindowView::SyncStatics()
{
    for (int32_t type = 0; type < workspace::kStaticInsertionTypes; ++type) {
        workspace::TabPanel* panel = window_.GetStaticElement(type);
        if (!panel)
            continue;
        QWidget* widget = HostOf(panel)->Widget();
        // Reparenting hides a widget, so it is done only when needed; setVisible() below shows it
        // again unless its rectangle is empty.
        if (widget->parentWidget() != ClientArea())
            widget->setParent(ClientArea());
        const qelcore::geom::Rect32& rect = window_.GetStaticRect(type);
        widget->setGeometry(toQ(rect));
        widget->setVisible(!rect.IsEmpty());
    }
}

// Goes down the tree, reusing a node's view when it is of the right kind. Parts are synced before
// SetParts() links them, and each node is entered in the new map, so a splitter with two frames
// adds three entries.
QWidget* MainWindowView::SyncNode(LayoutNode* node, std::map<const LayoutNode*, QWidget*>& widgets)
{
    QWidget* old = WidgetOf(node);
    QWidget* widget = nullptr;
    if (workspace::WorkspaceFrameBase* frame = node->AsFrame()) {
        auto* view = dynamic_cast<FrameView*>(old);
        if (!view)
            view = new FrameView([this](workspace::TabPanel* panel) { return HostOf(panel); }, refreshing_);
        view->Sync(frame);
        widget = view;
    } else {
        workspace::SplitterNode* splitter = node->AsSplitter();
        auto* view = dynamic_cast<SplitterView*>(old);
        if (!view)
            view = new SplitterView([this] { window_.Layout(); });
        view->SetNode(splitter);
        QWidget* first = SyncNode(splitter->GetPart(0), widgets);
        QWidget* second = SyncNode(splitter->GetPart(1), widgets);
        view->SetParts(first, second);
        widget = view;
    }
    widgets[node] = widget;
    return widget;
}

void MainWindowView::PlaceTree()
{
    LayoutNode* root = window_.GetRoot();
    const LayoutNode* maximized = window_.GetMaximizedFrame();
    QWidget* rootWidget = WidgetOf(root);
    QWidget* maxWidget = WidgetOf(maximized);
    for (const auto& [node, widget] : widgets_) {
        if (node != root && node != maximized)
            widget->setVisible(node->IsShown());
    }
    // When the root itself is the maximized frame, the branch below places it alone. Otherwise the
    // root stays in the client area but is hidden while a frame is maximized.
    if (rootWidget && rootWidget != maxWidget) {
        if (rootWidget->parentWidget() != ClientArea())
            rootWidget->setParent(ClientArea());
        rootWidget->setGeometry(toQ(window_.GetInnerRect()));
        rootWidget->setVisible(!maximized && root->IsShown());
    }
    if (maxWidget) {
        // SyncNode() puts the frame back into its splitter on each refresh, so it is taken out
        // again here. Once nothing is maximized, it simply stays where SetParts() put it.
        maxWidget->setParent(ClientArea());
        maxWidget->setGeometry(toQ(maximized->GetRect()));
        maxWidget->show();
    } else {
        // Skipped while a frame is maximized, since its splitter then lacks a part and two lengths
        // would not fit.
        ApplySplitterSizes();
    }
}

void MainWindowView::ApplySplitterSizes()
{
    workspace::ForEachNode(window_.GetRoot(), [&](LayoutNode* node) {
        auto* view = dynamic_cast<SplitterView*>(WidgetOf(node));
        if (view && node->IsShown())
            view->ApplySizes();
    });
}

void MainWindowView::Retire(QWidget* widget)
{
    // Pages leave first, as their hosts may live on in another view. The deletion is deferred
    // because the refresh may have begun in a signal of this very widget.
    if (auto* frame = dynamic_cast<FrameView*>(widget))
        frame->Release();
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

std::unique_ptr<workspace::TopLevelWindowView> MakeMainWindowView(workspace::TopLevelWindow& window)
{
    return std::make_unique<MainWindowView>(window);
}

}
