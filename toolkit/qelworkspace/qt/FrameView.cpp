// User actions on the tabs go to the model, which answers with a refresh.
#include "toolkit/qelworkspace/qt/FrameView.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace qelworkspace::qt {

using qelcore::utility::ToQString;

namespace {

// Takes the page out of the tab widget without deleting it: its host owns it.
void takeOut(QTabWidget& tabs, int index)
{
    QWidget* page = tabs.widget(index);
    tabs.removeTab(index);
    // removeTab() drops the page from the stack but leaves it a child inside the tab widget;
    // unless it is unparented, the page would be deleted together with the tabs.
    page->setParent(nullptr);
}

template <typename Function>
void guarded(Function&& function)
{
    qelui::ui::UI_NodeManager::Get()->Guard(std::forward<Function>(function));
}

}

// The flag is kept by reference, so it must outlive the view; a later change of it is seen at the
// next signal without a call here.
FrameView::FrameView(HostOf hostOf, const bool& busy) : hostOf_(std::move(hostOf)), busy_(busy)
{
    setMovable(true);
    setTabsClosable(true);
    setDocumentMode(true);
    auto* flyout = new QToolButton(this);
    flyout->setText(QStringLiteral("\u25BE"));
    flyout->setAutoRaise(true);
    setCornerWidget(flyout, Qt::TopRightCorner);
    connect(flyout, &QToolButton::clicked, this, [this] { guarded([&] { ShowFlyoutMenu(); }); });
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { guarded([&] { FrontChosen(index); }); });
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { guarded([&] { CloseRequested(index); }); });
    connect(tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) { guarded([&] { Moved(from, to); }); });
}

FrameView::~FrameView() { Release(); }

void FrameView::Release()
{
    // The frame goes first: taking pages out changes the current tab, and with no frame PanelAt()
    // gives null, so the signals that follow leave the model alone.
    frame_ = nullptr;
    while (count() > 0)
        takeOut(*this, count() - 1);
}

// Works from left to right: after step i the pages 0 to i match the tabs 0 to i. With pages A, B,
// C and tabs C, A, step 0 moves C to the front, step 1 finds A in place, and B is left over at 2
// and taken out. The caller must have the busy flag set, since these changes emit currentChanged.
void FrameView::Sync(workspace::WorkspaceFrameBase* frame)
{
    frame_ = frame;
    const auto& tabs = frame->GetTabs();
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        workspace::TabPanel* panel = tabs[static_cast<size_t>(i)].get();
        QWidget* page = hostOf_(panel)->Widget();
        if (widget(i) != page) {
            // A match can only lie further right, as the places before i are settled. A page that
            // sits in another view is not found here; insertTab() takes it over by reparenting.
            if (const int at = indexOf(page); at >= 0)
                removeTab(at);
            insertTab(i, page, ToQString(panel->GetName()));
        }
        setTabText(i, ToQString(panel->GetName()));
    }
    while (count() > static_cast<int>(tabs.size()))
        takeOut(*this, count() - 1);
    SyncCloseButtons();
    // Comes after the pages are in order, because the model's index and the widget's index mean
    // the same tab only from then on.
    setCurrentIndex(frame->GetCurrentTab());
    tabBar()->setVisible(!(tabs.size() == 1 && tabs.front()->AllowTabless()));
}

// Needs pages and tabs already lined up, since one index is used for both. The first pass brings
// missing buttons back on all tabs, the second takes them off the tabs that may not close.
void FrameView::SyncCloseButtons()
{
    const auto side = static_cast<QTabBar::ButtonPosition>(
        style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabBar()));
    const auto& tabs = frame_->GetTabs();
    const auto closable = [&](int i) { return tabs[static_cast<size_t>(i)]->AllowClose(); };
    // The bar makes close buttons only for all tabs at once: a panel that came to allow closing gets its button so.
    for (int i = 0; i < count(); ++i) {
        if (closable(i) && !tabBar()->tabButton(i, side)) {
            // Setting true alone does nothing while the property is already true, so it has to go
            // off first. One switch serves the whole bar, hence the break.
            setTabsClosable(false);
            setTabsClosable(true);
            break;
        }
    }
    for (int i = 0; i < count(); ++i) {
        if (QWidget* button = tabBar()->tabButton(i, side); button && !closable(i)) {
            // Replacing the button only hides the old one, which stays a child of the bar until it
            // is deleted.
            tabBar()->setTabButton(i, side, nullptr);
            button->deleteLater();
        }
    }
}

workspace::TabPanel* FrameView::PanelAt(int index) const
{
    // Qt reports index -1 when the last tab goes, so the range check covers the empty view as well
    // as an index the model does not have.
    if (busy_ || !frame_ || index < 0 || index >= static_cast<int>(frame_->GetTabs().size()))
        return nullptr;
    return frame_->GetTabs()[static_cast<size_t>(index)].get();
}

void FrameView::FrontChosen(int index)
{
    workspace::TabPanel* panel = PanelAt(index);
    if (!panel || !panel->GetWorkspace())
        return;
    frame_->SetCurrentTab(index);
    panel->GetWorkspace()->ReLayoutTopLevelWindows();
}

void FrameView::CloseRequested(int index)
{
    // A counted reference, as closing can make the frame drop its own while the call is still
    // using the panel.
    const workspace::TabPanelP panel = PanelAt(index);
    if (panel && panel->GetWorkspace())
        workspace::WorkspaceUtils::CloseTab(panel->GetWorkspace(), panel);
}

void FrameView::Moved(int from, int to)
{
    // The bar has already moved the tab, but the model still has the old order, so the old index
    // finds the panel. Dragging A in A, B, C one place right gives 0 and 1: tab 0 of the model is
    // still A, and it is moved to 1.
    workspace::TabPanel* panel = PanelAt(from);
    if (panel && panel->GetWorkspace())
        workspace::WorkspaceUtils::MoveTab(panel->GetWorkspace(), panel, frame_, to);
}

void FrameView::ShowFlyoutMenu()
{
    // The panel is held for as long as the menu is open, so that it is still there to take the
    // command; a command of 0 is not passed on.
    const workspace::TabPanelP panel = frame_ && !busy_ ? frame_->GetFrontTab() : nullptr;
    if (!panel)
        return;
    const qelui::utility::OSMenuP menu = qelui::utility::CreateOSMenu();
    panel->PopulateFlyoutMenu(menu.get());
    const int32_t command = qelui::utility::UI_DoPopupMenu(menu, panel.get(), qelcore::geom::RectF());
    if (command != 0)
        panel->DoFlyoutMenuCommand(command);
}

}
