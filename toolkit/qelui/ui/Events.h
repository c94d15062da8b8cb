// Mouse, keyboard and operating-system events as the toolkit hands them to nodes.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/ui/Enumerations.h"

#include <cstdint>
#include <string>

namespace qelui::ui {

using qelcore::geom::PointF;

// An event of the operating system for a window: a message number and two parameters.
class OS_Event {
public:
    OS_Event(uint32_t msg = 0, uintptr_t wParam = 0, intptr_t lParam = 0) : msg_(msg), wParam_(wParam), lParam_(lParam) {}
    virtual ~OS_Event();

    uint32_t GetMsg() const { return msg_; }
    uintptr_t GetWParam() const { return wParam_; }
    intptr_t GetLParam() const { return lParam_; }

private:
    uint32_t msg_;
    uintptr_t wParam_;
    intptr_t lParam_;
};

class MouseEvent {
public:
    MouseEvent() = default;
    MouseEvent(MouseAction action, const PointF& position, int32_t button = kMouseButton_None, uint8_t modifiers = 0,
               int32_t clickCount = 0);
    virtual ~MouseEvent();

    MouseAction GetAction() const { return action_; }
    void SetAction(MouseAction action) { action_ = action; }
    int32_t GetButton() const { return button_; }
    void SetButton(int32_t button) { button_ = button; }
    int32_t GetClickCount() const { return clickCount_; }
    void SetClickCount(int32_t count) { clickCount_ = count; }
    uint8_t GetModKey() const { return modifiers_; }
    void SetModKey(uint8_t modifiers) { modifiers_ = modifiers; }

    // In the coordinates of the node that receives the event.
    const PointF& GetPosition() const { return position_; }
    void SetPosition(const PointF& position) { position_ = position; }
    // In the coordinates of the root node of the tree the event arrived in.
    const PointF& GetGlobalPosition() const { return global_; }
    void SetGlobalPosition(const PointF& position) { global_ = position; }

    int32_t GetMouseWheelDelta() const { return wheelDelta_; }
    void SetMouseWheelDelta(int32_t delta) { wheelDelta_ = delta; }
    int32_t GetMouseWheelDeltaX() const { return wheelDeltaX_; }
    void SetMouseWheelDeltaX(int32_t delta) { wheelDeltaX_ = delta; }
    int32_t GetWheelAxis() const { return wheelAxis_; }
    void SetWheelAxis(int32_t axis) { wheelAxis_ = axis; }
    float GetRotationDegrees() const { return rotation_; }
    void SetRotationDegrees(float degrees) { rotation_ = degrees; }
    float GetMagnificationAmount() const { return magnification_; }
    void SetMagnificationAmount(float amount) { magnification_ = amount; }
    int32_t GetSwipeDirection() const { return swipe_; }
    void SetSwipeDirection(int32_t direction) { swipe_ = direction; }

private:
    MouseAction action_ = kMouseAction_Move;
    int32_t button_ = kMouseButton_None;
    int32_t clickCount_ = 0;
    uint8_t modifiers_ = 0;
    PointF position_;
    PointF global_;
    int32_t wheelDelta_ = 0;
    int32_t wheelDeltaX_ = 0;
    int32_t wheelAxis_ = kWheelAxis_Vertical;
    float rotation_ = 0;
    float magnification_ = 0;
    int32_t swipe_ = 0;
};

// A control-key number, or none for a character key.
class KeyCode {
public:
    KeyCode(int32_t value = kKey_None) : value_(value) {}
    // The flag asks for the platform's value, which is the toolkit's own here.
    int32_t GetValue(bool platformValue = false) const { return value_; }
    bool IsNone() const { return value_ == kKey_None; }
    bool operator==(const KeyCode& other) const { return value_ == other.value_; }

private:
    int32_t value_;
};

class KeyboardEvent;

// A key as one number: a control-key number, or a character with the high bit set.
class KeyboardCode {
public:
    static constexpr uint32_t kCharacterFlag = 0x80000000u;
    explicit KeyboardCode(uint32_t value) : value_(value) {}
    uint32_t GetValue() const { return value_; }
    // The event's control key, or its character.
    static KeyboardCode Of(const KeyboardEvent& event);

private:
    uint32_t value_;
};

class KeyboardEvent {
public:
    KeyboardEvent(KeyboardAction action, KeyCode code, char16_t character = 0, uint8_t modifiers = 0,
                  bool repeats = false);
    virtual ~KeyboardEvent();

    KeyboardAction GetAction() const { return action_; }
    const KeyCode& GetKeyCode() const { return code_; }
    // The index selects a code unit of the event's text; only one is kept.
    char16_t GetCharacter(int32_t index = 0) const { return index == 0 ? character_ : 0; }
    uint8_t GetModKey() const { return modifiers_; }
    bool IsRepeating() const { return repeats_; }
    bool IsKey(int32_t code) const { return code_.GetValue() == code; }
    // Keys that type, move the caret or edit text, without Ctrl or Alt.
    bool IsActionKeyChar() const;

private:
    KeyboardAction action_;
    KeyCode code_;
    char16_t character_;
    uint8_t modifiers_;
    bool repeats_;
};

// Drops the key events that a key leaves behind once a shortcut took it. Qt carries a key's text in its press
// event, so nothing is left behind and there is nothing to drop.
void FlushPostActionKeyEvents();

}
