// Text fields: a native line edit that follows its node, with edit sessions, a search box and a number field.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>

namespace qelui::controls {

class UI_TextEdit : public UI_InteractiveControlView, public UI_TextControlBase {
public:
    enum Flags : uint32_t {
        kFlag_Password = 32,
    };
    // Why an editing session ended.
    enum EditEnd : int32_t {
        kEndedWithEnterKey = 0,
        kEndedWithEscapeKey = 1,
        kEndedWithFocusChange = 2,
    };
    using EditEndFunction = std::function<void(UI_TextEdit* edit, int32_t reason)>;

    // The alignment is 0 left, 1 centred, 2 right.
    explicit UI_TextEdit(uint32_t flags = 0, int32_t alignment = 0);
    ~UI_TextEdit() override;

    // The text. Not virtual: a number field's value is a number of the same name.
    void SetValue(const std::u16string& text);
    std::u16string GetValue() const;
    void SelectAll();
    void SetSelection(int32_t start, int32_t end);
    int32_t GetSelectionStart() const;
    int32_t GetSelectionEnd() const;
    bool GetErrorState() const { return error_; }
    void SetErrorState(bool error);
    bool CanCopy() const;
    void Copy();
    void Cut();
    void Paste();
    void SetPlaceholderText(const std::u16string& text);
    std::u16string GetPlaceholderText() const;
    bool IsPassword() const { return (flags_ & kFlag_Password) != 0; }

    // Listeners of the end of each editing session (Enter, Escape, or losing the keyboard focus), in the order
    // added. A session begins with the first change the user makes; the interactive messages tell its steps, and
    // its end (a finish or a cancel) comes also when the user changed nothing.
    void NotifyWhenEditEnds(EditEndFunction function);
    bool IsEditing() const { return IsChangingInteractively(); }

    // Enter and Escape end the session and go on to the window (a dialog's OK and Cancel); keys that type, move
    // the caret or edit, and the editing shortcuts (select all, copy, cut, paste, undo), go to the field; others go
    // to the window and the shortcuts, then to the field.
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
    void UI_FocusChanged(bool gained, ui::FocusChangeReason reason) override;
    void UI_SetLocalRectF(const ui::RectF& frame) override;
    void UI_Show(bool show) override;
    qelcore::geom::RectF GetLabelTextRect() const override { return UI_GetLocalRectF(); }
    // Where the field shows its text, as the native field lays it out.
    float GetTextBaseline(vellam::SupplierInterface& supplier, float height) const override;

protected:
    void TextChanged() override;
    // Called as a session ends with Enter or focus loss, before the listeners: subclasses make the text their own.
    virtual void CommitEdit() {}
    // Called as a session ends with Escape: the text goes back to what it was when the session began.
    virtual void RevertEdit() { SetValue(sessionStart_); }
    // The user changed the text.
    virtual void UserEdited();
    // Whether the user may type or paste the character.
    virtual bool AcceptsCharacter(char16_t character) const { return true; }
    void EndEdit(EditEnd reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<EditEndFunction> editEnded_;
    // The text as the last session ended or as code set it.
    std::u16string sessionStart_;
    uint32_t flags_;
    bool error_ = false;
};

class UI_SearchBox : public UI_TextEdit {
public:
    using SearchHistory = std::list<std::u16string>;
    using SavedSearches = std::set<std::u16string>;

    // The first flag marks the box as searching while the user types; the second is kept for callers.
    explicit UI_SearchBox(bool incremental = false, bool second = false);
    ~UI_SearchBox() override;

    virtual void SetGhostText(const std::u16string& text) { SetPlaceholderText(text); }
    bool IsIncremental() const { return incremental_; }

    // Entered searches, newest first, without repeats; kept only when a history was given.
    void SetSearchHistory(std::shared_ptr<SearchHistory> history) { history_ = std::move(history); }
    std::shared_ptr<SearchHistory> GetSearchHistory() const { return history_; }
    void SetSavedSearch(std::shared_ptr<SavedSearches> saved) { saved_ = std::move(saved); }
    std::shared_ptr<SavedSearches> GetSavedSearch() const { return saved_; }
    void SetSearchHistoryMaxSize(int32_t size);
    int32_t GetSearchHistoryMaxSize() const { return historyMax_; }
    void SetSavedSearchMaxSize(int32_t size) { savedMax_ = size; }
    int32_t GetSavedSearchMaxSize() const { return savedMax_; }
    void SetSearchHistoryDisplayMaxSize(int32_t size) { displayMax_ = size; }
    int32_t GetSearchHistoryDisplayMaxSize() const { return displayMax_; }

protected:
    void CommitEdit() override;

private:
    void TrimHistory();

    std::shared_ptr<SearchHistory> history_;
    std::shared_ptr<SavedSearches> saved_;
    int32_t historyMax_ = 10;
    int32_t savedMax_ = 10;
    int32_t displayMax_ = 10;
    bool incremental_;
};

// The value within the minimum and maximum, rounded to the decimal places (0 to 15) where that stays within them.
double ConformNumber(double value, double minimum, double maximum, int32_t places);
// The value written with the decimal places, without a minus sign for zero.
std::u16string FormatDecimal(double value, int32_t places);

class UI_NumberEdit : public UI_TextEdit {
public:
    explicit UI_NumberEdit(uint32_t flags = 0);
    ~UI_NumberEdit() override;

    // Kept within the minimum and maximum and rounded to the decimal places; a value that is no number is ignored.
    virtual void SetValue(double value);
    virtual double GetValue() const { return value_; }
    void SetIntValue(int32_t value) { SetValue(static_cast<double>(value)); }
    // The value rounded to the nearest integer that a 32-bit integer holds.
    int32_t GetIntValue() const;
    virtual void SetMinValue(double minimum);
    virtual void SetMaxValue(double maximum);
    double GetMinValue() const { return minimum_; }
    double GetMaxValue() const { return maximum_; }
    // Only digits, signs, points and exponents can be typed.
    void SetNumericInput(bool numeric) { numericInput_ = numeric; }
    bool GetNumericInput() const { return numericInput_; }
    // On, typed text that is no number stays and sets the error state, as does a number out of range until the edit
    // ends; off, the field goes back to the value.
    void SetUseErrorState(bool use) { useErrorState_ = use; }
    bool GetUseErrorState() const { return useErrorState_; }
    void SetDecimalPlaces(int32_t places);
    int32_t GetDecimalPlaces() const { return decimals_; }
    void SetFormatFlags(uint16_t flags) { formatFlags_ = flags; }
    uint16_t GetFormatFlags() const { return formatFlags_; }

    // The value's text in the field's form.
    std::u16string FormatValue(double value) const;

    using UI_TextEdit::SetValue;

protected:
    bool AcceptsCharacter(char16_t character) const override;
    void CommitEdit() override;
    void RevertEdit() override { SetValue(value_); }
    void UserEdited() override;

private:
    double Conform(double value) const;

    double value_ = 0;
    double minimum_;
    double maximum_;
    int32_t decimals_ = 0;
    uint16_t formatFlags_ = 0;
    bool numericInput_ = true;
    bool useErrorState_ = false;
};

}
