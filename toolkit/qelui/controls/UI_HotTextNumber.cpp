// Hot-text numbers: scrubbing, the in-place editor's life and the number shown and typed.
#include "toolkit/qelui/controls/UI_HotTextNumber.h"

#include "toolkit/qelcore/utility/Strings.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qelui::controls {

namespace {

// Lets a number be changed by dragging or by typing in an editor laid over it, with both paths
// reported as one interactive change. A press starts a drag: movement goes through ScrubTo, while
// a release without movement opens the editor and leaves the change open until the editor's own
// finish or cancel arrives in TextEditChanged. Values from either path reach SetValueChanged,
// which conforms them, refreshes the text and tells the listeners. A finished editor stays hidden
// as child 0 for the linger time, until the timer or the next edit removes it.
constexpr float kEditorLinger = 1.0f;
const std::u16string kNothingTyped = u"???";

bool typesCharacter(const ui::KeyboardEvent& event)
{
    // Shift is let through because it takes part in ordinary typing. The lower bound leaves out
    // space and the control characters, and 0x7F is the delete character.
    return event.GetAction() == ui::kKeyboardAction_Down && event.GetKeyCode().IsNone() &&
           !(event.GetModKey() & (ui::kModKey_Command | ui::kModKey_Alt)) && event.GetCharacter() >= 0x21 &&
           event.GetCharacter() != 0x7F;
}

}

template <typename Editor>
UI_HotEditControlBaseT<Editor>::UI_HotEditControlBaseT() : editTimerID_(ui::UI_NodeManager::Get()->GetUniqueTimerID())
{
}

template <typename Editor>
UI_HotEditControlBaseT<Editor>::~UI_HotEditControlBaseT() = default;

template <typename Editor>
Editor* UI_HotEditControlBaseT<Editor>::GetEditor() const
{
    return dynamic_cast<Editor*>(ChildGet(0));
}

template <typename Editor>
bool UI_HotEditControlBaseT<Editor>::IsEditingInPlace() const
{
    const auto* editor = dynamic_cast<const UI_TextEdit*>(ChildGet(0));
    // A lingering editor is still child 0 but hidden, so it does not count as editing and a new
    // press or character is accepted.
    return editor && editor->UI_IsShown();
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::RemoveTextEditControl(bool removeTimer)
{
    const HoldWhileCalling held(this);
    bool had = false;
    if (Editor* editor = GetEditor()) {
        ChildRemove(editor);
        had = true;
    }
    // When an editor was taken out its timer goes too, even if the caller did not ask; left
    // running, it would remove the next editor opened under the same id.
    if (removeTimer || had)
        UI_RemoveTimer(editTimerID_);
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::BeginInPlaceEdit(bool flag, ui::FocusChangeReason reason,
                                                      const std::u16string& initialText)
{
    const HoldWhileCalling held(this);
    // A hidden editor from the last edit may still be child 0. It must go first, since GetEditor
    // and the update methods look only at that child.
    RemoveTextEditControl(false);
    // Filling and focusing the editor can make it send messages; while the count is above zero
    // TextEditChanged ignores them, so setup is not mistaken for typing.
    ++inPlaceEditSetupCount_;
    const boost::intrusive_ptr<Editor> editor = MakeEditor();
    editor->UI_SetLocalRectF(UI_GetLocalRectF(false));
    ChildPushBack(editor);
    editor->UI_Show(true);
    editor->UI_GainKeyboardFocus(reason);
    editor->SelectAll();
    if (initialText != kNothingTyped) {
        // The qualified call sets the raw text instead of the editor's numeric value, so the typed
        // character appears as it was entered.
        editor->UI_TextEdit::SetValue(initialText);
        this->ContinueInteractiveChange();
        const auto end = static_cast<int32_t>(initialText.size());
        // The caret goes after the typed character, so the next one follows it: after "5" the
        // selection is 1 to 1.
        editor->SetSelection(end, end);
    } else {
        UpdateEditFromValue();
        // Selected again because the text was replaced after SelectAll; the first key typed then
        // overwrites the old value.
        editor->SetSelection(0, static_cast<int32_t>(editor->UI_TextEdit::GetValue().size()));
    }
    editor->NotifyWhenChangedInteractively(WhileAlive([this](const MessageT& message) { TextEditChanged(message); }));
    --inPlaceEditSetupCount_;
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::TextEditChanged(const MessageT& message)
{
    if (inPlaceEditSetupCount_ > 0)
        return;
    const auto* step = dynamic_cast<const InteractiveChangeMessage*>(&message);
    auto* editor = step ? dynamic_cast<UI_TextEdit*>(step->GetNode()) : nullptr;
    if (!editor)
        return;
    const HoldWhileCalling held(this);
    const InteractiveChange change = step->GetChangeMessage();
    if (change == kInteractiveChange_Begin) {
        // After a click or a typed character the control's change is already open, so the editor's
        // begin must not send a second one.
        if (!IsChangingInteractively())
            BeginInteractiveChange();
        return;
    }
    if (change == kInteractiveChange_Continue)
        return ContinueInteractiveChange();
    // The value is taken while the editor is still shown, so SetValueChanged also writes the
    // conformed number back into it. A cancel skips this and leaves the value as it was.
    if (change == kInteractiveChange_Finish)
        UpdateValueFromEdit();
    // Read before hiding, which can take the focus away. The control takes the focus back only if
    // the editor had it, so a user who moved to another control stays there.
    const bool hadFocus = editor->UI_HasKeyboardFocus();
    editor->UI_Show(false);
    // The editor is hidden now and removed later because this code runs inside a message from that
    // same editor.
    UI_InstallTimer(kEditorLinger, editTimerID_);
    UI_Invalidate();
    if (hadFocus)
        UI_GainKeyboardFocus(ui::kFocusChange_Program);
    if (change == kInteractiveChange_Finish) {
        FinishInteractiveChange();
        FinishedUserChange();
    } else {
        CancelInteractiveChange();
    }
}

template <typename Editor>
bool UI_HotEditControlBaseT<Editor>::UI_DoTimerNotify(int32_t id)
{
    if (id != editTimerID_)
        return UI_HotText::UI_DoTimerNotify(id);
    RemoveTextEditControl(true);
    return true;
}

template <typename Editor>
bool UI_HotEditControlBaseT<Editor>::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_HotText::UI_DoMouseEvent(target, event))
        return true;
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left ||
        IsEditingInPlace())
        return false;
    const HoldWhileCalling held(this);
    pressX_ = event.GetPosition().x;
    scrubbed_ = false;
    // The starting value is saved before the begin message, so a listener that changes the value
    // cannot alter what a cancel restores.
    ScrubBegan();
    BeginInteractiveChange();
    ControlDrag::Begin(this, this, event);
    return true;
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::DragMoved(const ui::MouseEvent& event)
{
    const float distance = event.GetPosition().x - pressX_;
    // Once the pointer has moved a full unit the press stays a scrub, even if it returns to the
    // start, so the release will not open the editor.
    scrubbed_ = scrubbed_ || std::fabs(distance) >= 1;
    if (scrubbed_ && ScrubTo(distance))
        ContinueInteractiveChange();
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::DragReleased(const ui::MouseEvent& event)
{
    if (scrubbed_)
        return FinishInteractiveChange();
    // A click: the change goes on in the editor.
    BeginInPlaceEdit(true, ui::kFocusChange_Mouse, kNothingTyped);
}

template <typename Editor>
void UI_HotEditControlBaseT<Editor>::DragCancelled()
{
    // The old value is restored first, so listeners of the cancel read it and not the scrubbed
    // one.
    ScrubCancelled();
    CancelInteractiveChange();
}

template <typename Editor>
bool UI_HotEditControlBaseT<Editor>::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (UI_HotText::UI_DoKeyboardEvent(target, event))
        return true;
    if (target != this || !typesCharacter(event) || IsEditingInPlace())
        return false;
    const HoldWhileCalling held(this);
    // The change must be open before the editor is set up, because BeginInPlaceEdit sends a
    // continue for the typed character.
    BeginInteractiveChange();
    BeginInPlaceEdit(false, ui::kFocusChange_Program, std::u16string(1, event.GetCharacter()));
    return true;
}

template <typename Editor>
bool UI_HotEditControlBaseT<Editor>::UI_DoCursor(const ui::PointF& point, uint8_t modifiers)
{
    if (UI_HotText::UI_DoCursor(point, modifiers))
        return true;
    ui::UI_NodeManager::Get()->GetResourceManager()->DisplayCursor(utility::kCursorID_FingerScrub);
    return true;
}

template <typename Editor>
UI_HotTextNumberT<Editor>::UI_HotTextNumberT()
{
    // The structure gives its bounds no defaults, so they are set before anything can conform a
    // value against them.
    numberData_.minimum = -std::numeric_limits<double>::max();
    numberData_.maximum = std::numeric_limits<double>::max();
    this->UI_SetWantsKeyboardFocus(true);
    UpdateStringFromValue();
}

template <typename Editor>
UI_HotTextNumberT<Editor>::~UI_HotTextNumberT() = default;

template <typename Editor>
void UI_HotTextNumberT<Editor>::Init()
{
    numberData_ = HotTextNumberData();
    numberData_.minimum = -std::numeric_limits<double>::max();
    numberData_.maximum = std::numeric_limits<double>::max();
    UpdateStringFromValue();
}

template <typename Editor>
bool UI_HotTextNumberT<Editor>::SetValueChanged(double value)
{
    if (!std::isfinite(value))
        return false;
    value = ConformNumber(value, numberData_.minimum, numberData_.maximum, numberData_.decimals);
    // Compared after conforming, so a scrub that rounds to the same number sends nothing, and a
    // listener that sets the same value again does not loop.
    if (value == numberData_.value)
        return false;
    const HoldWhileCalling held(this);
    numberData_.value = value;
    this->ClearValueUnknown();
    if (this->IsEditingInPlace())
        UpdateEditFromValue();
    // Value, editor and text are all up to date before the message, so listeners find them in
    // agreement.
    UpdateStringFromValue();
    this->SendControlValueChangeMessage();
    return true;
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::SetValue(double value)
{
    SetValueChanged(value);
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::SetMinValue(double minimum)
{
    if (std::isnan(minimum))
        return;
    numberData_.minimum = minimum;
    // The newer bound wins: with bounds 0 to 10 and value 5, a minimum of 20 moves the maximum to
    // 20 and the value to 20.
    numberData_.maximum = std::max(numberData_.maximum, minimum);
    SetValue(numberData_.value);
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::SetMaxValue(double maximum)
{
    if (std::isnan(maximum))
        return;
    numberData_.maximum = maximum;
    numberData_.minimum = std::min(numberData_.minimum, maximum);
    SetValue(numberData_.value);
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::SetDecimalPlaces(int32_t places)
{
    numberData_.decimals = std::clamp(places, 0, 15);
    SetValue(numberData_.value);
    // SetValue returns early when rounding leaves the number alone, as with 3 going from 0 to 2
    // places, yet the text must still be formatted anew.
    UpdateStringFromValue();
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::SetIncrement(double increment)
{
    if (std::isfinite(increment))
        numberData_.increment = increment;
}

template <typename Editor>
bool UI_HotTextNumberT<Editor>::ScrubTo(float distance)
{
    // Counted from the start of the drag, not from the last step, so rounding does not build up.
    // From 10 with an increment of 0.5, a distance of 7.4 rounds to 7 and gives 13.5 before
    // conforming.
    return SetValueChanged(scrubStart_ + std::round(distance) * numberData_.increment);
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::UpdateStringFromValue()
{
    this->SetText(FormatDecimal(numberData_.value, numberData_.decimals), true);
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::UpdateEditFromValue()
{
    if (auto* editor = dynamic_cast<UI_NumberEdit*>(this->ChildGet(0))) {
        editor->SetNumericInput(numberData_.numericInput);
        editor->SetDecimalPlaces(numberData_.decimals);
        editor->SetValue(numberData_.value);
    } else if (auto* text = dynamic_cast<UI_TextEdit*>(this->ChildGet(0))) {
        text->SetValue(FormatDecimal(numberData_.value, numberData_.decimals));
    }
}

template <typename Editor>
void UI_HotTextNumberT<Editor>::UpdateValueFromEdit()
{
    if (auto* editor = dynamic_cast<UI_NumberEdit*>(this->ChildGet(0))) {
        SetValue(editor->GetValue());
        return;
    }
    const auto* text = dynamic_cast<UI_TextEdit*>(this->ChildGet(0));
    double parsed = 0;
    // Text that does not parse as a number leaves the value unchanged.
    if (text && qelcore::utility::StringToNumber(qelcore::utility::UTF16to8(text->GetValue()), parsed))
        SetValue(parsed);
}

// The template bodies live in this source file and the header declares these instances extern, so
// another editor class needs its own instantiations here.
template class UI_HotEditControlBaseT<UI_NumberEdit>;
template class UI_HotTextNumberT<UI_NumberEdit>;

UI_HotTextNumber::UI_HotTextNumber() = default;

UI_HotTextNumber::~UI_HotTextNumber() = default;

}
