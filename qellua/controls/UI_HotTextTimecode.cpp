// The timecode hot text's conversions, clamping and in-place editor.
#include "qellua/controls/UI_HotTextTimecode.h"

#include "qellua/ui/CheckedNodeCast.h"

#include "toolkit/qelui/controls/HoldWhileCalling.h"

#include <cmath>
#include <utility>

namespace qellua::controls {

namespace {

using qelui::controls::HoldWhileCalling;
using qelui::controls::UI_TextEdit;

// The initial text of an edit begun without a typed character.
const std::u16string kNothingTyped = u"???";
// What a parser answers for text it rejects.
constexpr double kRejected = -1.0;
// The timer interval between hiding a finished editor and removing it from the children.
constexpr float kEditorLinger = 1.0f;

// Raised for the rest of the scope: the editor's messages are ignored meanwhile.
class SetupScope {
public:
    // A count and not a flag, so an inner scope ending does not lift the outer one. The destructor
    // lowers it on every way out, including an exception.
    explicit SetupScope(int32_t& count) : count_(count) { ++count_; }
    ~SetupScope() { --count_; }
    // A copy would lower the count a second time.
    SetupScope(const SetupScope&) = delete;
    SetupScope& operator=(const SetupScope&) = delete;

private:
    // Refers to the control's own member, so the control must outlive the scope.
    int32_t& count_;
};

}

TimecodeTextEdit::~TimecodeTextEdit() = default;

// Takes wheel movement on an enabled editor and selects the whole text again; the value is not
// stepped. Other mouse events are answered with false.
bool TimecodeTextEdit::UI_DoMouseEvent(qelui::ui::UI_Node*, qelui::ui::MouseEvent& event)
{
    if (UI_IsDisabled() || event.GetAction() != qelui::ui::kMouseAction_Wheel || event.GetMouseWheelDelta() == 0)
        return false;
    SelectAll();
    return true;
}

UI_HotTextTimecode::UI_HotTextTimecode() { SetDefaults(); }

UI_HotTextTimecode::UI_HotTextTimecode(std::shared_ptr<ValueToString> valueToString,
                                       std::shared_ptr<StringToValue> stringToValue)
    : valueToString_(std::move(valueToString)), stringToValue_(std::move(stringToValue))
{
    // Runs after both functions are stored, because it formats the first text with them.
    SetDefaults();
}

UI_HotTextTimecode::~UI_HotTextTimecode() = default;

// Resets value and range but keeps the conversion functions.
void UI_HotTextTimecode::Init() { SetDefaults(); }

void UI_HotTextTimecode::SetDefaults()
{
    minimum_ = 0;
    maximum_ = kDefaultMaximum;
    SetValue(0);
    SetMinValue(0);
    UI_SetWantsKeyboardFocus(true);
    SetSuppressFocusDrawing(true);
    UpdateStringFromValue();
}

// Stores the limits only. The present value is not adjusted; the range is applied when typed text
// is parsed.
void UI_HotTextTimecode::SetMinMax(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void UI_HotTextTimecode::SetValueToStringFunction(std::shared_ptr<ValueToString> function)
{
    valueToString_ = std::move(function);
    // Shows the effect of the new format at once, in the editor during an edit and in the
    // control's text otherwise. An empty pointer goes back to the number control's formatting.
    if (IsEditingInPlace())
        UpdateEditFromValue();
    else
        UpdateStringFromValue();
}

void UI_HotTextTimecode::SetStringToValueFunction(std::shared_ptr<StringToValue> function)
{
    // Nothing is parsed again here; the new function is first used when an edit finishes.
    stringToValue_ = std::move(function);
}

// The editor is the first child when there is one. It may be hidden already and waiting for its
// removal timer.
UI_TextEdit* UI_HotTextTimecode::EditorChild() const
{
    return ui::CheckedNodeCast<UI_TextEdit>(ChildSize() > 0 ? ChildGet(0) : nullptr);
}

void UI_HotTextTimecode::UpdateStringFromValue()
{
    if (!valueToString_)
        return UI_HotTextNumber::UpdateStringFromValue();
    // The function may replace itself.
    const std::shared_ptr<ValueToString> format = valueToString_;
    const std::u16string text = (*format)(numberData_.value);
    // Leaves the text alone when the formatted result is the same.
    if (text != GetText())
        SetText(text, true);
}

void UI_HotTextTimecode::UpdateEditFromValue()
{
    if (!valueToString_)
        return UI_HotTextNumber::UpdateEditFromValue();
    // A local share keeps the function alive should it replace itself while running.
    const std::shared_ptr<ValueToString> format = valueToString_;
    const std::u16string text = (*format)(numberData_.value);
    // Looked up after the function has run, since a script may have removed the editor meanwhile.
    if (UI_TextEdit* editor = EditorChild())
        editor->SetValue(text);
}

// Parses the editor's text and clamps the result: with a range of 0 to 100, 250 becomes 100 and -5
// becomes 0, but -1 is a rejection and keeps the old value.
void UI_HotTextTimecode::UpdateValueFromEdit()
{
    if (!stringToValue_)
        return UI_HotTextNumber::UpdateValueFromEdit();
    const UI_TextEdit* editor = EditorChild();
    if (!editor)
        return;
    const std::shared_ptr<StringToValue> parse = stringToValue_;
    double value = (*parse)(editor->GetValue());
    // NaN has to be caught here because its comparisons with the limits are both false, so it
    // would pass the clamping unchanged.
    if (value == kRejected || std::isnan(value) || value == numberData_.value)
        return;
    if (value > maximum_)
        value = maximum_;
    else if (value < minimum_)
        value = minimum_;
    numberData_.value = value;
    // Formats the accepted value again, so the control shows the clamped number and not what was
    // typed.
    UpdateStringFromValue();
}

void UI_HotTextTimecode::BeginInPlaceEdit(bool, qelui::ui::FocusChangeReason, const std::u16string& initialText)
{
    // Focus changes and script formatting below could release the last reference to the control.
    const HoldWhileCalling held(this);
    // Clears away an editor left from the previous edit, with its timer, so that the new one
    // becomes the first child, where EditorChild looks.
    RemoveTimecodeTextEditControl(false);
    // Declared after the hold and so destroyed before it, while the count still exists.
    const SetupScope setup(inPlaceEditSetupCount_);
    const boost::intrusive_ptr<TimecodeTextEdit> editor(new TimecodeTextEdit());
    editor->UI_SetLocalRectF(UI_GetLocalRectF(false));
    ChildPushBack(editor);
    editor->UI_Show(true);
    editor->UI_GainKeyboardFocus(qelui::ui::kFocusChange_BackTab);
    editor->SelectAll();
    // Typed text replaces the value and the caret goes behind it: "5" gives the selection 1 to 1.
    // Without typing, the formatted value is shown fully selected, so the first key overwrites it.
    if (initialText != kNothingTyped) {
        editor->SetValue(initialText);
        // The typed character is already a change, so it is announced although the editor's own
        // messages are ignored.
        ContinueInteractiveChange();
        const auto end = static_cast<int32_t>(initialText.size());
        editor->SetSelection(end, end);
    } else {
        UpdateEditFromValue();
        editor->SetSelection(0, static_cast<int32_t>(editor->GetValue().size()));
    }
    // Connected last, once the starting text and selection are in place.
    editor->NotifyWhenChangedInteractively(
        WhileAlive([this](const qelui::controls::MessageT& message) { TextEditChanged(message); }));
}

void UI_HotTextTimecode::TextEditChanged(const qelui::controls::MessageT& message)
{
    if (inPlaceEditSetupCount_ > 0)
        return;
    const auto* step = dynamic_cast<const qelui::controls::InteractiveChangeMessage*>(&message);
    if (!step)
        return;
    const HoldWhileCalling held(this);
    const qelui::controls::InteractiveChange change = step->GetChangeMessage();
    if (change == qelui::controls::kInteractiveChange_Begin) {
        // Guards against announcing a second beginning while a change is already running.
        if (!IsChangingInteractively())
            BeginInteractiveChange();
        return;
    }
    if (change == qelui::controls::kInteractiveChange_Continue)
        return ContinueInteractiveChange();
    if (change != qelui::controls::kInteractiveChange_Finish && change != qelui::controls::kInteractiveChange_Cancel)
        return;
    UI_TextEdit* editor = ui::CheckedNodeCast<UI_TextEdit>(step->GetNode());
    // The parser is script code and may remove the editor, which is still used after it.
    const qelui::ui::UI_NodeP heldEditor(editor);
    // A cancelled edit skips the parsing, so the value from before stays.
    if (change == qelui::controls::kInteractiveChange_Finish)
        UpdateValueFromEdit();
    // Asked before hiding, which may take the focus away.
    const bool hadFocus = editor && editor->UI_HasKeyboardFocus();
    if (editor)
        editor->UI_Show(false);
    // This runs from one of the editor's own messages, so the editor is only hidden now;
    // UI_DoTimerNotify takes it out of the children later.
    UI_InstallTimer(kEditorLinger, editTimerID_);
    UI_Invalidate();
    // The control keeps the keyboard focus its hidden editor had.
    if (hadFocus)
        UI_GainKeyboardFocus(qelui::ui::kFocusChange_Program);
    if (change == qelui::controls::kInteractiveChange_Finish) {
        // Comes after UpdateValueFromEdit, so whoever is told of the finish reads the new value.
        FinishInteractiveChange();
        FinishedUserChange();
    } else {
        CancelInteractiveChange();
    }
}

bool UI_HotTextTimecode::UI_DoTimerNotify(int32_t id)
{
    // Other timers belong to the base class.
    if (id != editTimerID_)
        return UI_HotTextNumber::UI_DoTimerNotify(id);
    RemoveTimecodeTextEditControl(true);
    return true;
}

void UI_HotTextTimecode::RemoveTimecodeTextEditControl(bool removeTimer)
{
    const HoldWhileCalling held(this);
    // Noted before the removal, which changes the child count.
    const bool hadEditor = ChildSize() > 0;
    if (auto* editor = hadEditor ? dynamic_cast<TimecodeTextEdit*>(ChildGet(0)) : nullptr)
        ChildRemove(editor);
    // With false and no child the timer is left alone; an editor that was there always takes its
    // timer with it.
    if (removeTimer || hadEditor)
        UI_RemoveTimer(editTimerID_);
}

}
