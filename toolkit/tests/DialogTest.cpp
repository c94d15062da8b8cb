// Modal dialogs: Enter presses the focused or the OK button, Escape cancels, buttons close them, the first field's text
// is selected, timers run and other windows wait.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace toolkit_tests;
using qelui::controls::UI_Button;

boost::intrusive_ptr<UI_Dialog> makeDialog()
{
    return new UI_Dialog(nullptr, u"Dialog", PointF(100, 100), PointF(200, 120), false, static_cast<UI_Node*>(nullptr),
                         true, false, true, true, 0x86c00080u, 1);
}

// Runs the dialog modally; a timer on it calls the step with its count until the dialog ends.
int32_t runWithTimer(UI_Dialog& dialog, std::function<void(int)> step, int& ticks)
{
    const auto tick = std::make_shared<TimerNotifyFunction>([&](int32_t) {
        step(++ticks);
        return true;
    });
    const int32_t id = UI_NodeManager::Get()->GetUniqueTimerID();
    dialog.UI_InstallTimer(0.005f, id);
    dialog.UI_InstallTimerNotifyFunction(tick);
    const int32_t response = dialog.RunModal();
    dialog.UI_RemoveTimer(id);
    return response;
}

struct KeyCase {
    Qt::Key key;
    int32_t response;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out) { *out << "key " << keyCase.key; }

class DialogKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, EndTheModalRunWithTheirResponseWhileTimersRun)
{
    const auto dialog = makeDialog();
    int ticks = 0;
    const int32_t response = runWithTimer(*dialog, [&](int count) {
        if (count == 3)
            QTest::keyClick(widgetOf(*dialog), GetParam().key);
    }, ticks);
    EXPECT_EQ(response, GetParam().response);
    EXPECT_EQ(dialog->GetResponse(), GetParam().response);
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(dialog->UI_IsShown());
}

INSTANTIATE_TEST_SUITE_P(Toolkit, DialogKeys,
                         testing::Values(KeyCase{Qt::Key_Return, kDialogResponse_OK},
                                         KeyCase{Qt::Key_Enter, kDialogResponse_OK},
                                         KeyCase{Qt::Key_Escape, kDialogResponse_Cancel}));

// Return clicks the OK button, so that its own listeners (storing, checking, connecting) run as for a mouse click;
// while OK is disabled Return does nothing and Escape still cancels.
TEST(Dialog, ReturnPressesTheOkButtonUnlessItIsDisabled)
{
    for (const bool disabled : {false, true}) {
        const auto dialog = makeDialog();
        boost::intrusive_ptr<UI_Button> ok(new UI_Button);
        ok->UI_SetLocalRectF(RectF(10, 80, 80, 30));
        dialog->GetContainer()->ChildPushBack(ok);
        int pressed = 0;
        ok->NotifyWhenChanged([&](const qelui::controls::MessageT&) { ++pressed; });
        dialog->SetOkButton(ok.get());
        ok->UI_SetDisabled(disabled);
        int ticks = 0;
        const int32_t response = runWithTimer(*dialog, [&](int count) {
            if (count == 2)
                QTest::keyClick(widgetOf(*dialog), Qt::Key_Return);
            if (count == 4)
                QTest::keyClick(widgetOf(*dialog), Qt::Key_Escape);
        }, ticks);
        EXPECT_EQ(pressed, disabled ? 0 : 1) << "disabled " << disabled;
        EXPECT_EQ(response, disabled ? kDialogResponse_Cancel : kDialogResponse_OK) << "disabled " << disabled;
    }
}

// Return presses the push button that has the keys, whatever it does; a check box with the keys is no push button, so
// Return then presses OK as when nothing has them.
TEST(Dialog, ReturnPressesThePushButtonThatHasTheKeysElseTheOkButton)
{
    struct Case {
        std::string focus;
        std::string pressed;
        int32_t response;
    };
    for (const Case& c : {Case{"", "ok", kDialogResponse_OK}, Case{"cancel", "cancel", kDialogResponse_Cancel},
                          Case{"ok", "ok", kDialogResponse_OK}, Case{"other", "other", kDialogResponse_None},
                          Case{"check", "ok", kDialogResponse_OK}}) {
        const auto dialog = makeDialog();
        std::map<std::string, boost::intrusive_ptr<UI_Button>> controls{
            {"ok", new UI_Button}, {"cancel", new UI_Button}, {"other", new UI_Button},
            {"check", new qelui::controls::UI_Checkbox}};
        std::string pressed;
        float left = 0;
        for (const auto& [name, control] : controls) {
            control->UI_SetLocalRectF(RectF(left, 80, 45, 30));
            left += 50;
            dialog->GetContainer()->ChildPushBack(control);
            control->NotifyWhenChanged([&pressed, name = name](const qelui::controls::MessageT&) { pressed += name; });
        }
        dialog->SetOkButton(controls["ok"].get());
        dialog->SetCancelButton(controls["cancel"].get());
        // A dialog that Return did not end is cancelled at the next tick.
        bool runsOn = false;
        int ticks = 0;
        const int32_t response = runWithTimer(*dialog, [&](int count) {
            if (count == 2 && !c.focus.empty()) {
                EXPECT_TRUE(controls[c.focus]->UI_GainKeyboardFocus(kFocusChange_Program)) << c.focus;
            }
            if (count == 3)
                QTest::keyClick(widgetOf(*dialog), Qt::Key_Return);
            if (count == 4) {
                runsOn = true;
                dialog->DefaultCloseCancel();
            }
        }, ticks);
        EXPECT_EQ(pressed, c.pressed) << "focus on " << c.focus;
        EXPECT_EQ(runsOn ? kDialogResponse_None : response, c.response) << "focus on " << c.focus;
    }
}

// A popup with the keys is no push button: Return presses OK, while Space and Alt+Down open its menu.
TEST(Dialog, AFocusedPopupOpensItsMenuBySpaceOrAltDownAndReturnPressesOk)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int menus;
        int32_t response;
    };
    using qelui::dialogs::DialogAnswer;
    using qelui::dialogs::DialogRequest;
    for (const Case& c : {Case{Qt::Key_Return, Qt::NoModifier, 0, kDialogResponse_OK},
                          Case{Qt::Key_Space, Qt::NoModifier, 1, kDialogResponse_None},
                          Case{Qt::Key_Down, Qt::AltModifier, 1, kDialogResponse_None}}) {
        int menus = 0;
        qelui::dialogs::SetDialogResponder([&menus](const DialogRequest& request) {
            menus += request.kind == qelui::dialogs::DialogKind::PopupMenu ? 1 : 0;
            return DialogAnswer{};
        });
        const auto dialog = makeDialog();
        boost::intrusive_ptr<UI_Button> ok(new UI_Button);
        boost::intrusive_ptr<qelui::controls::UI_Popup> popup(new qelui::controls::UI_Popup);
        popup->AddItem(u"xyzw");
        popup->AddItem(u"rgba");
        ok->UI_SetLocalRectF(RectF(10, 80, 45, 30));
        popup->UI_SetLocalRectF(RectF(10, 10, 80, 24));
        dialog->GetContainer()->ChildPushBack(ok);
        dialog->GetContainer()->ChildPushBack(popup);
        dialog->SetOkButton(ok.get());
        bool runsOn = false;
        int ticks = 0;
        const int32_t response = runWithTimer(*dialog, [&](int count) {
            if (count == 2) {
                EXPECT_TRUE(popup->UI_GainKeyboardFocus(kFocusChange_Program));
            }
            if (count == 3)
                QTest::keyClick(widgetOf(*dialog), c.key, c.modifiers);
            if (count == 4) {
                runsOn = true;
                dialog->DefaultCloseCancel();
            }
        }, ticks);
        qelui::dialogs::SetDialogResponder({});
        EXPECT_EQ(menus, c.menus) << "key " << c.key;
        EXPECT_EQ(runsOn ? kDialogResponse_None : response, c.response) << "key " << c.key;
        EXPECT_EQ(popup->GetValue(), 0) << "key " << c.key;
    }
}

// The field given the keys as the dialog opens has its text selected: a number typed replaces the one shown.
TEST(Dialog, TheFirstFieldHasItsTextSelectedSoTypingReplacesIt)
{
    const auto dialog = makeDialog();
    boost::intrusive_ptr<qelui::controls::UI_NumberEdit> field(new qelui::controls::UI_NumberEdit);
    field->UI_SetLocalRectF(RectF(10, 10, 100, 24));
    dialog->GetContainer()->ChildPushBack(field);
    field->SetValue(1.0);
    dialog->SetInitialFocus(field.get());
    int ticks = 0;
    runWithTimer(*dialog, [&](int count) {
        auto* line = widgetOf(*dialog)->findChild<QLineEdit*>();
        if (count == 2 && line)
            QTest::keyClicks(line, "777");
        if (count == 3)
            dialog->DefaultCloseOk();
    }, ticks);
    EXPECT_EQ(field->UI_TextEdit::GetValue(), u"777");
}

TEST(Dialog, ButtonsCloseItAndOtherWindowsGetNoInputMeanwhile)
{
    const auto main = shownWindow(100, 100);
    int mainClicks = 0;
    main->UI_SetCustomMouseEventFunction([&](UI_Node*, const MouseEvent&, bool&) { return ++mainClicks > 0; });
    const auto dialog = makeDialog();
    boost::intrusive_ptr<UI_Button> ok(new UI_Button), cancel(new UI_Button);
    ok->UI_SetLocalRectF(RectF(10, 80, 80, 30));
    cancel->UI_SetLocalRectF(RectF(110, 80, 80, 30));
    dialog->GetContainer()->ChildPushBack(ok);
    dialog->GetContainer()->ChildPushBack(cancel);
    dialog->SetOkButton(ok.get());
    dialog->SetCancelButton(cancel.get());
    int ticks = 0;
    const int32_t response = runWithTimer(*dialog, [&](int count) {
        if (count == 2)
            click(*main, 5, 5);
        if (count == 3)
            click(*dialog, 150, 95);
    }, ticks);
    EXPECT_EQ(response, kDialogResponse_Cancel);
    EXPECT_EQ(mainClicks, 0);
}

TEST(Dialog, ButtonsThatOutliveItChangeSafely)
{
    boost::intrusive_ptr<UI_Button> ok(new UI_Button), cancel(new UI_Button);
    {
        const auto dialog = makeDialog();
        dialog->GetContainer()->ChildPushBack(ok);
        dialog->GetContainer()->ChildPushBack(cancel);
        dialog->SetOkButton(ok.get());
        dialog->SetCancelButton(cancel.get());
    }
    ok->SendControlValueChangeMessage();
    cancel->SendControlValueChangeMessage();
}

// The application ends its loop while a dialog runs inside it (a key opened it late, a test run ended): the dialog
// is cancelled and the loop returns, and a dialog asked for until then answers Cancel at once.
TEST(Dialog, EndingTheApplicationsLoopCancelsTheDialogsInsideIt)
{
    kirn::app::App app(u"DialogTest");
    const auto dialog = makeDialog();
    const auto late = makeDialog();
    int32_t response = -1;
    int32_t lateResponse = -1;
    int ticks = 0;
    int lateTicks = 0;
    // Past the deadline a dialog still running fails the test instead of holding it up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto closeLate = [&](UI_Dialog& running) {
        if (std::chrono::steady_clock::now() > deadline)
            running.DefaultCloseOk();
    };
    QTimer::singleShot(0, [&] {
        response = runWithTimer(*dialog, [&](int count) {
            if (count == 2) {
                app.EndEventLoop(3);
                lateResponse = runWithTimer(*late, [&](int) { closeLate(*late); }, lateTicks);
            }
            closeLate(*dialog);
        }, ticks);
    });
    EXPECT_EQ(app.RunEventLoop(), 3);
    EXPECT_EQ(response, kDialogResponse_Cancel);
    EXPECT_EQ(lateResponse, kDialogResponse_Cancel);
    EXPECT_FALSE(late->UI_IsShown());
    const auto after = makeDialog();
    int afterTicks = 0;
    EXPECT_EQ(runWithTimer(*after, [&](int count) { if (count == 2) after->DefaultCloseOk(); }, afterTicks),
              kDialogResponse_OK);
}

}
