// Native child windows inside a window: placement, clipping, their area cut out of the drawing, focus both ways.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

using namespace toolkit_tests;

// The members are built in the order declared: the panel needs the window to exist, and the
// constructor then hangs the adapter into the panel.
struct Fixture {
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 120);
    boost::intrusive_ptr<UI_SubView> panel = childView(*window, RectF(20, 10, 100, 80));
    boost::intrusive_ptr<UI_OSSubViewAdapter> adapter{new UI_OSSubViewAdapter};

    Fixture()
    {
        adapter->UI_SetLocalRectF(RectF(60, 40, 60, 50));  // sticks out of the clipping panel
        panel->ChildPushBack(adapter);
        panel->UI_SetCustomDrawFunction([](UI_Node* node, qelui::vellam::Vellam& context) {
            // The clipping has to come before the fill, or the red would also cover the area of
            // the native child window.
            node->UI_ClipOSControls(context);
            context.GetSurface()->FillRect(node->UI_GetLocalRectF(), {1, 0, 0, 1});
            return false;
        });
    }
    // The tests paint the window once with grab before they look at this widget.
    QWidget* container() const { return widgetOf(*adapter->GetOSViewContainer()); }
};

TEST(Windows, ChildWindowSitsOnItsNodeAndIsCutOutOfTheDrawing)
{
    Fixture f;
    const QImage image = grab(*f.window);
    EXPECT_EQ(f.container()->parentWidget(), widgetOf(*f.window));
    // The panel's corner (20, 10) plus the adapter's (60, 40) gives (80, 50). The widget keeps its
    // full 60 by 50, although part of it lies outside the panel.
    EXPECT_EQ(f.container()->geometry(), QRect(80, 50, 60, 50));
    EXPECT_FALSE(f.container()->isHidden());
    // The panel ends at x 120 and y 90, which leaves 40 by 40 of the child in view.
    EXPECT_EQ(UI_GetGlobalVisibleRect(f.adapter->GetOSViewContainer()), Rect32(80, 50, 40, 40));
    // This point lies in the panel beside the child, while (90, 60) lies inside the area cut out
    // for it.
    EXPECT_EQ(QColor(image.pixel(30, 20)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(90, 60)), QColor(Qt::red));
}

TEST(Windows, HiddenParentHidesTheChildWindow)
{
    Fixture f;
    grab(*f.window);
    f.panel->UI_Show(false);
    grab(*f.window);
    EXPECT_TRUE(f.container()->isHidden());
}

TEST(Windows, FocusFollowsBetweenNodesAndNativeChildren)
{
    Fixture f;
    grab(*f.window);
    OS_Window* container = f.adapter->GetOSViewContainer();
    container->UI_SetWantsKeyboardFocus(true);
    const auto other = childView(*f.window, RectF(150, 10, 20, 20));
    other->UI_SetWantsKeyboardFocus(true);
    ASSERT_TRUE(container->UI_GainKeyboardFocus());
    EXPECT_EQ(widgetOf(*f.window)->focusWidget(), f.container());
    // The panel does not have the focus itself; passing true also accepts a node below it, here
    // the container.
    EXPECT_TRUE(f.panel->UI_HasKeyboardFocus(true));
    ASSERT_TRUE(other->UI_GainKeyboardFocus());
    // A plain node has no widget of its own, so Qt's focus goes back to the window's widget.
    EXPECT_EQ(widgetOf(*f.window)->focusWidget(), widgetOf(*f.window));
    widgetOf(*f.window)->activateWindow();
    // Sent straight to the child's widget, with the point in that widget's coordinates; the click
    // helper would aim at the outer window. This is the way back, from Qt's focus to the node's.
    QTest::mouseClick(f.container(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(container->UI_HasKeyboardFocus());
}

TEST(Windows, AChildWindowWhoseWidgetWentWithItsParentsEndsQuietly)
{
    Fixture f;
    grab(*f.window);
    // This reference keeps the window object alive, so it can still be called after its widget is
    // gone.
    boost::intrusive_ptr<OS_Window> container(f.adapter->GetOSViewContainer());
    delete widgetOf(*f.window);  // as the event loop frees a closed window's widget with the widgets inside it
    container->UI_Show(true);
    container->UI_SetTitle(u"gone");
    EXPECT_EQ(container->UI_GetTitle(), u"");
    EXPECT_EQ(container->GetPlatformWindow(), nullptr);
}

TEST(Windows, TopLevelWindowsKeepTitleAndStructureRect)
{
    boost::intrusive_ptr<OS_PopupWindow> popup(new OS_PopupWindow(nullptr));
    popup->UI_SetGlobalStructureRect(Rect32(30, 40, 120, 90));
    popup->UI_SetTitle(u"Popup");
    EXPECT_EQ(popup->UI_GetGlobalStructureRect(), Rect32(30, 40, 120, 90));
    EXPECT_EQ(popup->UI_GetTitle(), u"Popup");
    // Popups want the focus without being told to, unlike the nodes in the focus test.
    EXPECT_TRUE(popup->UI_WantsKeyboardFocus());
    EXPECT_FALSE(popup->UI_IsShown());
}

}
