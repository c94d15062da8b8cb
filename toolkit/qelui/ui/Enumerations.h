// The toolkit's enumerations that cross to callers as numbers: mouse, keys, modifiers, focus, windows, dialogs.
#pragma once

#include <cstdint>

namespace qelui::ui {

enum MouseAction : int32_t {
    kMouseAction_Down = 0,
    kMouseAction_Up = 1,
    kMouseAction_Move = 2,
    kMouseAction_Wheel = 4,
};

enum MouseButton : int32_t {
    kMouseButton_None = 0,
    kMouseButton_Left = 1,
    kMouseButton_Right = 2,
    kMouseButton_Middle = 3,
};

enum WheelAxis : int32_t {
    kWheelAxis_Vertical = 0,
    kWheelAxis_Horizontal = 1,
};

// Modifier flags of mouse and keyboard events (one byte); "command" is the Ctrl key.
enum ModifierFlags : uint8_t {
    kModKey_None = 0,
    kModKey_Shift = 1,
    kModKey_Alt = 2,
    kModKey_Command = 4,
};

// Modifier flags of keyboard shortcuts, a type of their own.
enum ShortcutFlags : uint8_t {
    kShortcut_Control = 1,
    kShortcut_Shift = 2,
    kShortcut_Alt = 16,
};

enum KeyboardAction : int32_t {
    kKeyboardAction_Down = 0,
    kKeyboardAction_Up = 1,
};

// Control keys; 0 is a character key, whose text is the event's character.
enum KeyCodeValue : int32_t {
    kKey_None = 0,
    kKey_Space = 1,
    kKey_Backspace = 2,
    kKey_Tab = 3,
    kKey_Return = 4,
    kKey_Enter = 5,
    kKey_Escape = 6,
    kKey_F1 = 7,  // F1 to F24 are 7 to 30
    kKey_PrintScreen = 31,
    kKey_ScrollLock = 32,
    kKey_Pause = 33,
    kKey_Insert = 34,
    kKey_Delete = 35,
    kKey_Home = 36,
    kKey_End = 37,
    kKey_PageUp = 38,
    kKey_PageDown = 39,
    kKey_Help = 40,
    kKey_Clear = 41,
    kKey_Left = 42,
    kKey_Right = 43,
    kKey_Up = 44,
    kKey_Down = 45,
    kKey_NumLock = 46,
    kKey_Command = 47,
    kKey_Option = 48,
    kKey_Alt = 49,
    kKey_Control = 50,
    kKey_Shift = 51,
    kKey_CapsLock = 52,
    kKey_ContextMenu = 53,
};

enum FocusChangeReason : int32_t {
    kFocusChange_Program = 0,
    kFocusChange_Mouse = 1,
    kFocusChange_Tab = 2,
    kFocusChange_BackTab = 3,
    kFocusChange_Window = 4,
};

enum WindowActivation : int32_t {
    kWindowActivation_Activated = 0,
    kWindowActivation_ClickActivated = 1,
    kWindowActivation_Deactivated = 2,
};

enum DialogResponse : int32_t {
    kDialogResponse_None = -1,
    kDialogResponse_Cancel = 0,
    kDialogResponse_OK = 1,
};

// Node state flags.
enum NodeStateFlags : uint32_t {
    // The node itself is never hit (its children may be): overlays.
    kNodeState_MouseTransparent = 16,
};

// Which corners of a rounded shape are rounded.
enum CornerFlags : uint8_t {
    kCorner_TopLeft = 1,
    kCorner_TopRight = 2,
    kCorner_BottomRight = 4,
    kCorner_BottomLeft = 8,
    kCorner_All = 15,
};

enum DrawCachePolicy : uint8_t {
    kDrawCache_Default = 0,
    kDrawCache_Never = 1,
    kDrawCache_Always = 2,
    kDrawCache_AlwaysAsBitmap = 3,
};

}
