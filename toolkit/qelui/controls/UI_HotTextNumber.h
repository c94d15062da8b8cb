// The hot-text number: a number shown as text that the user scrubs by dragging or edits in place.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/UI_HotText.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

namespace qelui::controls {

// Hot text edited in place by an editor of the given class. A press begins an interactive change; dragging scrubs
// the value, and the release finishes. A click without a drag, or a character typed while the control has the
// keyboard focus, opens the editor as the control's only child ("???" stands for no typed character); Enter, Escape
// or the loss of the focus ends the edit: the editor is hidden then, and the edit timer removes it a second later.
template <typename Editor>
class UI_HotEditControlBaseT : public UI_HotText, public DragTarget {
public:
    ~UI_HotEditControlBaseT() override;

    // Whether an editor is open.
    virtual bool IsEditingInPlace() const;

    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
    bool UI_DoCursor(const ui::PointF& point, uint8_t modifiers) override;
    bool UI_DoTimerNotify(int32_t id) override;
    void DragMoved(const ui::MouseEvent& event) override;
    void DragReleased(const ui::MouseEvent& event) override;
    void DragCancelled() override;

protected:
    UI_HotEditControlBaseT();

    // Fills the editor from the value; takes the editor's text as the value; shows the value as the control's text.
    virtual void UpdateEditFromValue() = 0;
    virtual void UpdateValueFromEdit() = 0;
    virtual void UpdateStringFromValue() = 0;
    // Scrubbing: the drag began; the pointer is that far from the press; the drag was cancelled. ScrubTo answers
    // whether the value changed.
    virtual void ScrubBegan() = 0;
    virtual bool ScrubTo(float distance) = 0;
    virtual void ScrubCancelled() = 0;
    // Makes an editor of the control's kind; the base sets it up.
    virtual boost::intrusive_ptr<Editor> MakeEditor() { return new Editor; }

    // Opens the editor over the control with the typed text, or with the value (all of it selected) for "???".
    virtual void BeginInPlaceEdit(bool flag, ui::FocusChangeReason reason, const std::u16string& initialText);
    // The editor's interactive steps: 0 and 1 are the control's, 2 takes the text as the value and 3 leaves it;
    // both hide the editor.
    virtual void TextEditChanged(const MessageT& message);
    // The user's change is over: the control shows its value.
    void FinishedUserChange() { UpdateStringFromValue(); }
    // Takes the editor out; the flag (or an editor taken out) removes the edit timer too.
    void RemoveTextEditControl(bool removeTimer);
    // The control's first child as an editor, or null.
    Editor* GetEditor() const;

    // Raised while an in-place edit is being set up: the editor's messages are ignored meanwhile.
    int32_t inPlaceEditSetupCount_ = 0;
    const int32_t editTimerID_;

private:
    float pressX_ = 0;
    bool scrubbed_ = false;
};

// The number of a hot-text number: its value, bounds, step per pixel of scrubbing, decimal places and input.
struct HotTextNumberData {
    double value = 0;
    double minimum;
    double maximum;
    double increment = 1;
    int32_t decimals = 0;
    bool numericInput = true;
};

template <typename Editor>
class UI_HotTextNumberT : public UI_HotEditControlBaseT<Editor> {
public:
    ~UI_HotTextNumberT() override;

    // Kept within the minimum and maximum and rounded to the decimal places; not a number is ignored.
    virtual void SetValue(double value);
    virtual double GetValue() const { return numberData_.value; }
    void SetMinValue(double minimum);
    void SetMaxValue(double maximum);
    double GetMinValue() const { return numberData_.minimum; }
    double GetMaxValue() const { return numberData_.maximum; }
    void SetNumericInput(bool numeric) { numberData_.numericInput = numeric; }
    bool GetNumericInput() const { return numberData_.numericInput; }
    void SetDecimalPlaces(int32_t places);
    int32_t GetDecimalPlaces() const { return numberData_.decimals; }
    // What one pixel of scrubbing adds.
    double GetIncrement() const { return numberData_.increment; }
    void SetIncrement(double increment);

protected:
    UI_HotTextNumberT();

    // Back to the defaults: value 0, no bounds, an increment of 1, no decimal places, numeric input.
    virtual void Init();
    void UpdateEditFromValue() override;
    void UpdateValueFromEdit() override;
    void UpdateStringFromValue() override;
    void ScrubBegan() override { scrubStart_ = numberData_.value; }
    bool ScrubTo(float distance) override;
    void ScrubCancelled() override { SetValue(scrubStart_); }

    HotTextNumberData numberData_;

private:
    bool SetValueChanged(double value);

    double scrubStart_ = 0;
};

class UI_HotTextNumber : public UI_HotTextNumberT<UI_NumberEdit> {
public:
    UI_HotTextNumber();
    ~UI_HotTextNumber() override;
};

extern template class UI_HotEditControlBaseT<UI_NumberEdit>;
extern template class UI_HotTextNumberT<UI_NumberEdit>;

}
