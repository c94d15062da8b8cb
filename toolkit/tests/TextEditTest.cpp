// Text fields typed into with QTest: values, sessions and their end reasons, passwords, number fields, and Tab
// between a field and painted nodes.
#include "ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using qelui::controls::InteractiveChangeMessage;
using qelui::controls::MessageT;
using qelui::controls::UI_NumberEdit;
using qelui::controls::UI_TextEdit;

// Sets up a shown window with a text field and, below it, a painted node that can take the focus,
// and records what the field reports. Tests type into the QLineEdit behind the field and compare
// three records: the reasons sessions ended, the steps of each session and the number of changes.
// The constructor's order matters: the field is placed in the window and the window made active
// before the focus is asked for, and only then is the line looked up.
struct FieldScene {
    explicit FieldScene(UI_TextEdit* made) : window(shownWindow(300, 200)), field(made)
    {
        field->UI_SetLocalRectF(RectF(10, 10, 200, 24));
        window->ChildPushBack(field);
        painted = childView(*window, RectF(10, 50, 50, 20));
        painted->UI_SetWantsKeyboardFocus(true);
        field->NotifyWhenEditEnds([this](UI_TextEdit*, int32_t reason) { ends.push_back(reason); });
        field->NotifyWhenChangedInteractively([this](const MessageT& message) {
            // The cast is to a reference, so a message of any other type throws std::bad_cast
            // instead of being skipped.
            steps.push_back(dynamic_cast<const InteractiveChangeMessage&>(message).GetChangeMessage());
        });
        field->NotifyWhenChanged([this](const MessageT&) { ++changes; });
        widgetOf(*window)->activateWindow();
        // Activation arrives through the event loop, and Qt gives a widget the keyboard focus only
        // in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(widgetOf(*window)));
        field->UI_GainKeyboardFocus();
        line = widgetOf(*window)->findChild<QLineEdit*>();
    }

    boost::intrusive_ptr<OS_Window> window;
    boost::intrusive_ptr<UI_TextEdit> field;
    boost::intrusive_ptr<UI_SubView> painted;
    // Belongs to the window's widget, not to the scene; null if no line was found.
    QLineEdit* line = nullptr;
    std::vector<int32_t> ends;
    // As the tests show, 0 opens a session, 1 is a change, 2 closes it with Enter and 3 with
    // Escape.
    std::vector<int32_t> steps;
    int changes = 0;
};

TEST(TextEdit, TypedTextEndsWithEnterEscapeOrFocusLossAndTabReachesPaintedNodes)
{
    FieldScene scene(new UI_TextEdit);
    ASSERT_NE(scene.line, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), scene.line);
    EXPECT_EQ(scene.line->geometry(), QRect(10, 10, 200, 24));

    QTest::keyClicks(scene.line, "abc");
    EXPECT_EQ(scene.field->GetValue(), u"abc");
    QTest::keyClick(scene.line, Qt::Key_Return);
    EXPECT_EQ(scene.ends, std::vector<int32_t>({UI_TextEdit::kEndedWithEnterKey}));
    // One opening, one step for each of the three letters, then the close by Enter.
    EXPECT_EQ(scene.steps, std::vector<int32_t>({0, 1, 1, 1, 2}));
    // Three letters make three changes; Enter adds none.
    EXPECT_EQ(scene.changes, 3);

    // Escape puts back the text the session began with.
    QTest::keyClicks(scene.line, "de");
    // Enter left the focus in the field, so typing d opened a second session, and its starting
    // text is abc.
    QTest::keyClick(scene.line, Qt::Key_Escape);
    EXPECT_EQ(scene.field->GetValue(), u"abc");
    EXPECT_EQ(scene.ends.back(), UI_TextEdit::kEndedWithEscapeKey);
    EXPECT_EQ(scene.steps.back(), 3);

    // Tab leaves the field for the painted node, which ends the session; Tab on the window comes back.
    QTest::keyClicks(scene.line, "f");
    QTest::keyClick(scene.line, Qt::Key_Tab);
    EXPECT_TRUE(scene.painted->UI_HasKeyboardFocus());
    EXPECT_EQ(scene.ends.back(), UI_TextEdit::kEndedWithFocusChange);
    // Losing the focus keeps what was typed, unlike Escape.
    EXPECT_EQ(scene.field->GetValue(), u"abcf");
    // The painted node has no widget of its own, so its keys are sent to the window's widget.
    QTest::keyClick(widgetOf(*scene.window), Qt::Key_Tab);
    EXPECT_TRUE(scene.field->UI_HasKeyboardFocus());
    EXPECT_EQ(QApplication::focusWidget(), scene.line);
    // Enter, Escape and the first Tab each ended a session; coming back ends none.
    EXPECT_EQ(scene.ends.size(), 3u);
}

// The window's shortcuts (Select All, Copy) do not take the field's own editing keys while it has the focus; other
// keys with Ctrl still reach them.
TEST(TextEdit, ItsEditingShortcutsActOnItsTextWhileItHasTheFocus)
{
    FieldScene scene(new UI_TextEdit);
    std::vector<char16_t> routed;
    // The Ctrl key's own presses are routed too: only keys with a character are counted.
    UI_NodeManager::Get()->SetKeyRouter([&](const KeyboardEvent& event) {
        if (event.GetCharacter() != 0)
            routed.push_back(event.GetCharacter());
        return event.GetCharacter() != 0;
    });
    QTest::keyClicks(scene.line, "abc");
    QTest::keyClick(scene.line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(scene.line->selectedText(), QStringLiteral("abc"));
    QTest::keyClick(scene.line, Qt::Key_C, Qt::ControlModifier);
    // Drops the selection and moves behind the text. Without it the paste would replace the
    // selected abc and leave abc, not abcabc.
    QTest::keyClick(scene.line, Qt::Key_End);
    QTest::keyClick(scene.line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(scene.field->GetValue(), u"abcabc");
    QTest::keyClick(scene.line, Qt::Key_Q, Qt::ControlModifier);
    // The router refers to a local vector and sits in the shared node manager, so it has to be
    // removed before the test returns.
    UI_NodeManager::Get()->SetKeyRouter({});
    // Only Ctrl+Q got through: neither the plain letters nor Ctrl with A, C or V reached the
    // router.
    EXPECT_EQ(routed, std::vector<char16_t>({u'q'}));
}

TEST(TextEdit, FollowsItsNodeAndKeepsPasswordsToItself)
{
    FieldScene scene(new UI_TextEdit(UI_TextEdit::kFlag_Password));
    EXPECT_EQ(scene.line->echoMode(), QLineEdit::Password);
    QTest::keyClicks(scene.line, "secret");
    // With text selected, a refused copy can only be due to the password flag.
    scene.field->SelectAll();
    EXPECT_EQ(scene.field->GetValue(), u"secret");
    EXPECT_FALSE(scene.field->CanCopy());

    // A clipping parent cuts the widget; hiding the node hides it.
    boost::intrusive_ptr<UI_SubView> clip = childView(*scene.window, RectF(0, 0, 100, 100));
    clip->UI_SetClipToSelfEnabled(true);
    // Moves the field from the window to the clipping node. That node starts at 0 0, so the
    // field's place in the window stays the same.
    clip->ChildPushBack(scene.field);
    // Brings the widget's geometry and mask up to date before they are read.
    scene.window->UI_UpdateNow();
    EXPECT_EQ(scene.line->geometry(), QRect(10, 10, 200, 24));
    // The mask is in the widget's own coordinates: the clip ends at 100 and the field starts at
    // 10, so 90 of its 200 units remain. The height of 24 fits whole.
    EXPECT_EQ(scene.line->mask().boundingRect(), QRect(0, 0, 90, 24));
    scene.field->UI_Show(false);
    EXPECT_FALSE(scene.line->isVisible());
}

TEST(TextEdit, AFieldThatOutlivesItsWindowKeepsItsText)
{
    boost::intrusive_ptr<UI_TextEdit> field(new UI_TextEdit);
    field->UI_SetLocalRectF(RectF(10, 10, 200, 24));
    {
        // Lives only to the end of this block, while the field is kept by the reference outside
        // it.
        boost::intrusive_ptr<OS_Window> window = shownWindow(300, 200);
        window->ChildPushBack(field);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(*window)));
        QLineEdit* line = widgetOf(*window)->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, "kept");
    }
    // Widgets given to deleteLater go only when this event is delivered, and no event loop runs
    // here. Sending it makes sure that the value read next doesn't depend on the old line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(field->GetValue(), u"kept");
    field->SetValue(u"again");
    EXPECT_EQ(field->GetValue(), u"again");

    // Placed in another window, the same field shows there.
    boost::intrusive_ptr<OS_Window> other = shownWindow(300, 200);
    other->ChildPushBack(field);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(*other)));
    const QLineEdit* shown = widgetOf(*other)->findChild<QLineEdit*>();
    ASSERT_NE(shown, nullptr);
    // The text was set while the field had no window, and the new line must start with it.
    EXPECT_EQ(shown->text(), QStringLiteral("again"));
}

TEST(TextEdit, NumberFieldsClampRoundAndFlagTextThatIsNoNumber)
{
    auto* number = new UI_NumberEdit;
    // The scene takes over the field; the raw pointer stays usable as long as the scene lives and
    // gives access to the number methods.
    FieldScene scene(number);
    number->SetMinValue(0);
    number->SetMaxValue(10);
    number->SetDecimalPlaces(1);
    struct Case {
        const char* typed;
        double value;
        const char16_t* text;
    };
    // Enter clamps to 0 to 10 and rounds to one place: 12.34 gives 10, 3.14159 gives 3.1 and -7
    // gives 0. In 2x5 the x isn't accepted, which leaves 25, clamped to 10.
    for (const Case& c : {Case{"12.34", 10, u"10.0"}, Case{"3.14159", 3.1, u"3.1"}, Case{"-7", 0, u"0.0"},
                          Case{"2x5", 10, u"10.0"}}) {
        // Selects the former text so that typing replaces it.
        scene.line->selectAll();
        QTest::keyClicks(scene.line, c.typed);
        QTest::keyClick(scene.line, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(number->GetValue(), c.value) << c.typed;
        // The qualified call reads the text; the number field's own GetValue returns the number.
        EXPECT_EQ(number->UI_TextEdit::GetValue(), c.text) << c.typed;
    }
    // With letters allowed, text that is no number is flagged and kept; Escape goes back to the value.
    number->SetNumericInput(false);
    number->SetUseErrorState(true);
    scene.line->selectAll();
    QTest::keyClicks(scene.line, "abc");
    EXPECT_TRUE(number->GetErrorState());
    // Enter neither repairs the text nor clears the flag, and the number stays at 10 from the last
    // case above.
    QTest::keyClick(scene.line, Qt::Key_Return);
    EXPECT_TRUE(number->GetErrorState());
    EXPECT_EQ(number->UI_TextEdit::GetValue(), u"abc");
    EXPECT_DOUBLE_EQ(number->GetValue(), 10);
    QTest::keyClicks(scene.line, "d");
    QTest::keyClick(scene.line, Qt::Key_Escape);
    EXPECT_FALSE(number->GetErrorState());
    // Escape shows the number again, not abc, which was the text before the d.
    EXPECT_EQ(number->UI_TextEdit::GetValue(), u"10.0");
    // NaN is ignored: the field keeps its 10.
    number->SetValue(std::nan(""));
    EXPECT_DOUBLE_EQ(number->GetValue(), 10);
    EXPECT_EQ(number->GetIntValue(), 10);
}

// With the error state on, a number out of range shows as wrong while typed; the edit's end brings it within range.
TEST(TextEdit, NumberFieldsFlagNumbersOutOfRangeWhileTyped)
{
    auto* number = new UI_NumberEdit;
    FieldScene scene(number);
    number->SetMinValue(1);
    number->SetMaxValue(800);
    number->SetUseErrorState(true);
    struct Case {
        const char* typed;
        bool error;
        double value;
    };
    // 999999 is flagged and ends as 800, while 0 and -5 are flagged and end as 1.
    for (const Case& c :
         {Case{"777", false, 777}, Case{"999999", true, 800}, Case{"0", true, 1}, Case{"-5", true, 1}}) {
        scene.line->selectAll();
        QTest::keyClicks(scene.line, c.typed);
        EXPECT_EQ(number->GetErrorState(), c.error) << c.typed;
        QTest::keyClick(scene.line, Qt::Key_Return);
        // Enter has put the number back in range, so the flag is gone.
        EXPECT_FALSE(number->GetErrorState()) << c.typed;
        EXPECT_DOUBLE_EQ(number->GetValue(), c.value) << c.typed;
    }
}

}
}
