// The timecode hot text: a hot-text number whose text two conversion functions make and read, with an in-place
// editor of its own and a clamp range for typed values.
#pragma once

#include "toolkit/qelui/controls/UI_HotTextNumber.h"

#include <functional>
#include <memory>
#include <string>

namespace qellua::controls {

// The in-place editor: a wheel turn over it selects its whole text.
class TimecodeTextEdit : public qelui::controls::UI_TextEdit {
public:
    TimecodeTextEdit() : UI_TextEdit(0, 0) {}
    ~TimecodeTextEdit() override;

    // Handles only wheel turns, when enabled.
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
};

class UI_HotTextTimecode : public qelui::controls::UI_HotTextNumber {
public:
    using ValueToString = std::function<std::u16string(double value)>;
    // -1 rejects the text.
    using StringToValue = std::function<double(const std::u16string& text)>;

    static constexpr double kDefaultMaximum = 86340000.0;

    UI_HotTextTimecode();
    UI_HotTextTimecode(std::shared_ptr<ValueToString> valueToString, std::shared_ptr<StringToValue> stringToValue);
    ~UI_HotTextTimecode() override;

    // The range typed values are clamped to; the value itself is left as it is.
    void SetMinMax(double minimum, double maximum);
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    // Replaces the formatter and shows the value through it.
    void SetValueToStringFunction(std::shared_ptr<ValueToString> function);
    void SetStringToValueFunction(std::shared_ptr<StringToValue> function);
    void UpdateValue(double value) { SetValue(value); }

    bool IsEditingInPlace() const override { return UI_HotTextNumber::IsEditingInPlace(); }
    // The edit timer removes the editor; every other timer is the base's (script timers among them).
    bool UI_DoTimerNotify(int32_t id) override;
    // Takes out an editor left from an edit; the flag (or an editor taken out) removes the edit timer too.
    void RemoveTimecodeTextEditControl(bool removeTimer);

protected:
    void UpdateEditFromValue() override;
    void UpdateValueFromEdit() override;
    void UpdateStringFromValue() override;
    void BeginInPlaceEdit(bool flag, qelui::ui::FocusChangeReason reason, const std::u16string& initialText) override;
    void TextEditChanged(const qelui::controls::MessageT& message) override;

private:
    void Init() override;
    // Range, value 0, the base's minimum 0, keyboard focus without its drawing.
    void SetDefaults();
    // The first child as a text edit; the framework's error for another class, null without children.
    qelui::controls::UI_TextEdit* EditorChild() const;

    double minimum_ = 0;
    double maximum_ = kDefaultMaximum;
    std::shared_ptr<ValueToString> valueToString_;
    std::shared_ptr<StringToValue> stringToValue_;
};

}
