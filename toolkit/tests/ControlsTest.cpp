// Buttons driven by the mouse and keys: the order of interactive steps and plain changes, values and focus.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_Button.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace toolkit_tests;
using namespace qelui::controls;

// Records the messages of a control as text: "begin", "continue", "finish", "cancel", "changed".
void recordMessages(UI_InteractiveControlView& control, std::string& log)
{
    control.NotifyWhenChanged([&log](const MessageT&) { log += "changed "; });
    control.NotifyWhenChangedInteractively([&log](const MessageT& message) {
        static const char* const names[] = {"begin ", "continue ", "finish ", "cancel "};
        log += names[dynamic_cast<const InteractiveChangeMessage&>(message).GetChangeMessage()];
    });
}

struct Fixture {
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 100);
    boost::intrusive_ptr<UI_TextButton> button{new UI_TextButton};
    std::string log;

    Fixture()
    {
        button->UI_SetLocalRectF(RectF(10, 10, 80, 30));
        button->SetLabelText(u"Press");
        window->ChildPushBack(button);
        recordMessages(*button, log);
    }
};

TEST(Button, ClickBeginsTellsTheChangeThenFinishes)
{
    Fixture f;
    click(*f.window, 20, 20);
    EXPECT_EQ(f.log, "begin changed finish ");
    EXPECT_TRUE(f.button->UI_HasKeyboardFocus());
}

TEST(Button, ReleaseOutsideCancels)
{
    Fixture f;
    QWidget* widget = widgetOf(*f.window);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(widget, QPoint(150, 80));
    EXPECT_FALSE(f.button->IsPressed());
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    EXPECT_EQ(f.log, "begin cancel ");
}

TEST(Button, NotificationOnMouseDownTellsAtThePress)
{
    Fixture f;
    f.button->SetNotificationOnMouseDown(true);
    QTest::mousePress(widgetOf(*f.window), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f.log, "begin changed ");
    QTest::mouseRelease(widgetOf(*f.window), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f.log, "begin changed finish ");
}

TEST(Button, SpaceClicksTheFocusedButtonAndButtonsThatAreNotSpringLoadedToggle)
{
    Fixture f;
    f.button->SetSpringLoaded(false);
    ASSERT_TRUE(f.button->UI_GainKeyboardFocus());
    QTest::keyClick(widgetOf(*f.window), Qt::Key_Space);
    EXPECT_EQ(f.log, "begin changed finish ");
    EXPECT_EQ(f.button->GetValue(), 1);
    QTest::keyClick(widgetOf(*f.window), Qt::Key_Space);
    EXPECT_EQ(f.button->GetValue(), 0);
}

TEST(Button, DisabledButtonIgnoresTheMouse)
{
    Fixture f;
    f.button->SetDisabled(true);
    click(*f.window, 20, 20);
    EXPECT_EQ(f.log, "");
    EXPECT_FALSE(f.button->UI_HasKeyboardFocus());
}

TEST(Button, TestingSupportSendsTheMessages)
{
    Fixture f;
    UI_TestingSupport::SimulateContinueInteractiveChange(f.button.get(), 7);
    UI_TestingSupport::SendControlValueChangeMessage(f.button.get());
    EXPECT_EQ(f.log, "continue changed ");
}

}
