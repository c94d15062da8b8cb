// Hot-text numbers: scrubbing, the in-place editor opened by a click or a typed character and ended by Enter,
// Escape or the loss of the focus, its removal a second later, and a subclass that owns the text both ways.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_HotTextNumber.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;

// Plays real mouse and key events into a shown, active window holding one hot-text number, then
// compares its value, text, child count and the order of its messages. HotScene builds the window,
// the number and a second view that can take the focus; this function turns the number's
// notifications into words appended to the scene's log, so one string comparison checks their
// whole order. The tests clear the log after setting up, before the events they check.
// FormattedNumber runs in the same scene and replaces the steps that move the number between
// value, text and editor.
void recordMessages(UI_InteractiveControlView& control, std::string& log)
{
    control.NotifyWhenChanged([&log](const MessageT&) { log += "changed "; });
    control.NotifyWhenChangedInteractively([&log](const MessageT& message) {
        // Indexed by the change message itself, so the order of the words must follow the values
        // of the enumeration: begin 0, continue 1, finish 2, cancel 3.
        static const char* const names[] = {"begin ", "continue ", "finish ", "cancel "};
        log += names[static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage()];
    });
}

// Takes any default-constructible number class, so the plain control and the subclass are tested
// under the same geometry. Members are initialised in the order written: the window must come
// before the view placed in it.
template <typename Number>
struct HotScene {
    boost::intrusive_ptr<OS_Window> window = shownWindow(300, 100);
    boost::intrusive_ptr<Number> number{new Number};
    boost::intrusive_ptr<UI_SubView> other = childView(*window, RectF(10, 50, 50, 20));
    std::string log;

    HotScene()
    {
        number->UI_SetLocalRectF(RectF(10, 10, 80, 20));
        window->ChildPushBack(number);
        other->UI_SetWantsKeyboardFocus(true);
        recordMessages(*number, log);
        // Key presses and QApplication::focusWidget() depend on an active window; without the
        // wait, line() could return null.
        widgetOf(*window)->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(widgetOf(*window)));
    }
    QWidget* widget() const { return widgetOf(*window); }
    UI_TextEdit* editor() const { return dynamic_cast<UI_TextEdit*>(number->ChildGet(0)); }
    // Finds the native field by the application's focus and not through the control, so it is
    // asked afresh after each opening and is null when something other than a line edit has the
    // focus.
    QLineEdit* line() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Press and release at one point inside the number's rectangle (10 to 90 across, 10 to 30
    // down), so nothing is scrubbed.
    void clickNumber() { QTest::mouseClick(widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20)); }
};

TEST(HotTextNumber, DragScrubsByTheIncrementPerPixel)
{
    HotScene<UI_HotTextNumber> scene;
    scene.number->SetDecimalPlaces(1);
    scene.number->SetIncrement(0.5);
    scene.log.clear();
    QTest::mousePress(scene.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The value follows the distance from the press: 7 pixels right at 0.5 give 3.5, then x = 14
    // is 6 pixels left of 20 and gives -3. The 5 pixels downwards add nothing.
    QTest::mouseMove(scene.widget(), QPoint(27, 20));
    QTest::mouseMove(scene.widget(), QPoint(14, 25));
    QTest::mouseRelease(scene.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(14, 25));
    EXPECT_DOUBLE_EQ(scene.number->GetValue(), -3);
    EXPECT_EQ(scene.number->GetText(), u"-3.0");
    // While scrubbing, "changed" comes before its "continue", and the release adds no "changed"
    // because the last move already set the value.
    EXPECT_EQ(scene.log, "begin changed continue changed continue finish ");
    EXPECT_FALSE(scene.number->IsEditingInPlace());
}

TEST(HotTextNumber, ClickOpensTheEditorAndEnterTakesItsNumber)
{
    HotScene<UI_HotTextNumber> scene;
    scene.number->SetValue(3);
    scene.log.clear();
    scene.clickNumber();
    ASSERT_TRUE(scene.number->IsEditingInPlace());
    ASSERT_EQ(scene.number->ChildSize(), 1u);
    ASSERT_NE(scene.line(), nullptr);
    EXPECT_EQ(scene.line()->text(), "3");
    EXPECT_EQ(scene.line()->selectedText(), "3");
    // The opened text is selected, so the first digit replaces the 3; otherwise the result would
    // be 342.
    QTest::keyClicks(scene.line(), "42");
    QTest::keyClick(scene.line(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(scene.number->GetValue(), 42);
    EXPECT_EQ(scene.number->GetText(), u"42");
    // Two typed digits give two "continue" steps, while the value changes once, at Enter and
    // before "finish".
    EXPECT_EQ(scene.log, "begin continue continue changed finish ");
    EXPECT_FALSE(scene.number->IsEditingInPlace());
    EXPECT_TRUE(scene.number->UI_HasKeyboardFocus());
    // Hidden at once, taken out by the edit timer a second later.
    EXPECT_EQ(scene.number->ChildSize(), 1u);
    // The macro runs the event loop while it waits, which lets the timer fire. size_t{0} gives it
    // two operands of one type.
    QTRY_COMPARE_WITH_TIMEOUT(scene.number->ChildSize(), size_t{0}, 10000);
}

TEST(HotTextNumber, TypedCharacterOpensTheEditorWithIt)
{
    HotScene<UI_HotTextNumber> scene;
    // The key goes to the window's widget, so the number must hold the toolkit's focus to receive
    // it.
    ASSERT_TRUE(scene.number->UI_GainKeyboardFocus());
    QTest::keyClick(scene.widget(), Qt::Key_7);
    ASSERT_TRUE(scene.number->IsEditingInPlace());
    EXPECT_EQ(scene.line()->text(), "7");
    // The caret stands behind the 7 with nothing selected, so a further character would be added
    // and not replace it.
    EXPECT_EQ(scene.line()->cursorPosition(), 1);
    EXPECT_FALSE(scene.line()->hasSelectedText());
    QTest::keyClick(scene.line(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(scene.number->GetValue(), 7);
    EXPECT_EQ(scene.log, "begin continue changed finish ");
}

TEST(HotTextNumber, EscapeCancelsAndFocusLossFinishes)
{
    HotScene<UI_HotTextNumber> scene;
    scene.clickNumber();
    QTest::keyClicks(scene.line(), "9");
    QTest::keyClick(scene.line(), Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(scene.number->GetValue(), 0);
    // The typed 9 was announced by "continue" but never taken: no "changed" appears and the value
    // stays 0.
    EXPECT_EQ(scene.log, "begin continue cancel ");
    EXPECT_FALSE(scene.number->IsEditingInPlace());

    // A new edit replaces the editor still waiting for its timer.
    scene.log.clear();
    scene.clickNumber();
    EXPECT_EQ(scene.number->ChildSize(), 1u);
    QTest::keyClicks(scene.line(), "5");
    ASSERT_TRUE(scene.other->UI_GainKeyboardFocus());
    EXPECT_DOUBLE_EQ(scene.number->GetValue(), 5);
    EXPECT_EQ(scene.log, "begin continue changed finish ");
    // Unlike after Enter, the focus stays where it went and is not drawn back to the number.
    EXPECT_TRUE(scene.other->UI_HasKeyboardFocus());
}

// A hot-text number whose text two functions make and read, as a subclass of the bindings does it: its own
// editor (a plain text field), its own clamp range for typed values, its own timer handling.
class FormattedNumber : public UI_HotTextNumber {
public:
    std::function<std::u16string(double)> format = [](double value) {
        return u"T" + qelcore::utility::UTF8to16(std::to_string(static_cast<int>(value)));
    };
    // Needs a capital T and at least one character after it; -1.0 reports unreadable text, and
    // UpdateValueFromEdit then keeps the old value.
    std::function<double(const std::u16string&)> parse = [](const std::u16string& text) {
        double value = 0;
        const std::string bytes = qelcore::utility::UTF16to8(text);
        return bytes.size() > 1 && bytes[0] == 'T' && qelcore::utility::StringToNumber(bytes.substr(1), value) ? value
                                                                                                                : -1.0;
    };
    double minimum = 0;
    double maximum = 100;

    // A base constructor cannot reach this class's override, so the first text is made here, once
    // format has been initialised.
    FormattedNumber() { UpdateStringFromValue(); }

protected:
    void UpdateStringFromValue() override
    {
        if (!format)
            return UI_HotTextNumber::UpdateStringFromValue();
        const std::u16string text = format(GetValue());
        if (text != GetText())
            SetText(text, true);
    }
    void UpdateEditFromValue() override { Editor()->SetValue(format(GetValue())); }
    // Clamps what was typed and rewrites the text from the result: T500 becomes 100 and shows
    // T100, T-4 becomes 0 and shows T0.
    void UpdateValueFromEdit() override
    {
        const double value = parse(Editor()->GetValue());
        if (value == -1.0 || value == GetValue())
            return;
        numberData_.value = value > maximum ? maximum : value < minimum ? minimum : value;
        UpdateStringFromValue();
    }
    void BeginInPlaceEdit(bool flag, qelui::ui::FocusChangeReason reason, const std::u16string& initial) override
    {
        // An editor still waiting for its timer goes first, together with that timer: Editor()
        // reads child 0, and the old timer would otherwise remove the new editor.
        RemoveEditor(false);
        ++inPlaceEditSetupCount_;
        boost::intrusive_ptr<UI_TextEdit> editor(new UI_TextEdit);
        editor->UI_SetLocalRectF(UI_GetLocalRectF(false));
        ChildPushBack(editor);
        editor->UI_Show(true);
        editor->UI_GainKeyboardFocus(qelui::ui::kFocusChange_BackTab);
        editor->SelectAll();
        if (initial != u"???") {
            editor->SetValue(initial);
            // The editor's notifications are not connected yet, so the first character has to be
            // announced by hand.
            ContinueInteractiveChange();
            editor->SetSelection(static_cast<int32_t>(initial.size()), static_cast<int32_t>(initial.size()));
        } else {
            UpdateEditFromValue();
            editor->SetSelection(0, static_cast<int32_t>(editor->GetValue().size()));
        }
        editor->NotifyWhenChangedInteractively([this](const MessageT& message) { TextEditChanged(message); });
        --inPlaceEditSetupCount_;
    }
    // Passes the editor's begin and continue on to the number; finish and cancel fall through to
    // the closing steps below.
    void TextEditChanged(const MessageT& message) override
    {
        if (inPlaceEditSetupCount_ > 0)
            return;
        const auto& step = static_cast<const InteractiveChangeMessage&>(message);
        switch (step.GetChangeMessage()) {
        case kInteractiveChange_Begin: return BeginInteractiveChange();
        case kInteractiveChange_Continue: return ContinueInteractiveChange();
        default: break;
        }
        // The value is read before FinishInteractiveChange, so listeners told of the finish find
        // the new number.
        if (step.GetChangeMessage() == kInteractiveChange_Finish)
            UpdateValueFromEdit();
        // Runs inside the editor's own notification, so the editor is hidden here and taken out
        // later by the timer.
        static_cast<UI_TextEdit*>(step.GetNode())->UI_Show(false);
        UI_InstallTimer(1.0f, editTimerID_);
        UI_Invalidate();
        if (step.GetChangeMessage() == kInteractiveChange_Finish) {
            FinishInteractiveChange();
            FinishedUserChange();
        } else {
            CancelInteractiveChange();
        }
    }
    bool UI_DoTimerNotify(int32_t id) override
    {
        if (id != editTimerID_)
            return false;
        RemoveEditor(true);
        return true;
    }

private:
    // Needs a text editor as child 0: the cast to a reference throws on another type and never
    // gives null.
    UI_TextEdit* Editor() const { return &dynamic_cast<UI_TextEdit&>(*ChildGet(0)); }
    void RemoveEditor(bool removeTimer)
    {
        const bool had = ChildSize() > 0 && ChildRemove(ChildGet(0));
        if (removeTimer || had)
            UI_RemoveTimer(editTimerID_);
    }
};

TEST(HotTextNumber, SubclassOwnsTheTextBothWays)
{
    HotScene<FormattedNumber> scene;
    scene.number->SetValue(5);
    EXPECT_EQ(scene.number->GetText(), u"T5");
    struct Typed {
        const char* text;
        double value;
        const char16_t* shown;
    };
    // The cases share one number and build on each other: "nonsense" expects 100 because T500 left
    // it there.
    for (const Typed& typed : {Typed{"T12", 12, u"T12"}, Typed{"T500", 100, u"T100"}, Typed{"nonsense", 100, u"T100"},
                               Typed{"T-4", 0, u"T0"}}) {
        scene.clickNumber();
        ASSERT_TRUE(scene.number->IsEditingInPlace()) << typed.text;
        EXPECT_EQ(scene.line()->selectedText().toStdString(),
                  qelcore::utility::UTF16to8(scene.number->GetText()));
        QTest::keyClicks(scene.line(), typed.text);
        QTest::keyClick(scene.line(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(scene.number->GetValue(), typed.value) << typed.text;
        EXPECT_EQ(scene.number->GetText(), typed.shown) << typed.text;
        EXPECT_FALSE(scene.number->IsEditingInPlace());
    }
    // A typed first character: the editor holds it; the subclass's parser reads what follows.
    ASSERT_TRUE(scene.number->UI_GainKeyboardFocus());
    QTest::keyClick(scene.widget(), 'T');
    QTest::keyClicks(scene.line(), "33");
    QTest::keyClick(scene.line(), Qt::Key_Return);
    EXPECT_EQ(scene.number->GetText(), u"T33");
    QTRY_COMPARE_WITH_TIMEOUT(scene.number->ChildSize(), size_t{0}, 10000);
}

}
}
