// Event values.
#include "toolkit/qelui/ui/Events.h"

namespace qelui::ui {

// Builds the mouse and keyboard event values and derives from a key event its single-number code
// and whether it counts as an action key.
OS_Event::~OS_Event() = default;

// Both positions start equal; the local one changes once the event is localised for a node.
MouseEvent::MouseEvent(MouseAction action, const PointF& position, int32_t button, uint8_t modifiers, int32_t clickCount)
    : action_(action), button_(button), clickCount_(clickCount), modifiers_(modifiers), position_(position),
      global_(position)
{
}

MouseEvent::~MouseEvent() = default;

KeyboardEvent::KeyboardEvent(KeyboardAction action, KeyCode code, char16_t character, uint8_t modifiers, bool repeats)
    : action_(action), code_(code), character_(character), modifiers_(modifiers), repeats_(repeats)
{
}

KeyboardEvent::~KeyboardEvent() = default;

KeyboardCode KeyboardCode::Of(const KeyboardEvent& event)
{
    const int32_t code = event.GetKeyCode().GetValue();
    // The flag keeps characters apart from control keys: "a" without a key code becomes
    // 0x80000061.
    return KeyboardCode(code == kKey_None ? kCharacterFlag | event.GetCharacter() : static_cast<uint32_t>(code));
}

bool KeyboardEvent::IsActionKeyChar() const
{
    if (modifiers_ & (kModKey_Command | kModKey_Alt))
        return false;
    switch (code_.GetValue()) {
    case kKey_None:
        // Control characters, those below 0x20 and 0x7F, do not count as typed text.
        return character_ >= 0x20 && character_ != 0x7F;
    case kKey_Space: case kKey_Backspace: case kKey_Delete: case kKey_Return: case kKey_Enter: case kKey_Tab:
    case kKey_Home: case kKey_End: case kKey_PageUp: case kKey_PageDown:
    case kKey_Left: case kKey_Right: case kKey_Up: case kKey_Down:
        return true;
    default:
        return false;
    }
}

void FlushPostActionKeyEvents() {}

}
