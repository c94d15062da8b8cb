// Translating Qt's key and modifier values.
#include "toolkit/qelui/qt/EventTranslation.h"

#include <utility>

namespace qelui::qt {

// Turns Qt key events into the toolkit's KeyboardEvent, ToKeyboardEvent joining the key code and
// modifier flags of the other two functions with a character. Letters, digits and other keys
// outside the table get kKey_None and are told apart by their character. Ctrl held down sets the
// Command flag, yet the Ctrl key itself is kKey_Control, and Meta has a key code but no flag.
uint8_t ToModifierFlags(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = ui::kModKey_None;
    if (modifiers & Qt::ShiftModifier)
        flags |= ui::kModKey_Shift;
    if (modifiers & Qt::AltModifier)
        flags |= ui::kModKey_Alt;
    if (modifiers & Qt::ControlModifier)
        flags |= ui::kModKey_Command;
    return flags;
}

// Shift+Tab arrives from Qt as Key_Backtab and becomes the plain Tab code; the Shift shows only in
// the modifier flags.
int32_t ToKeyCode(int qtKey)
{
    static const std::pair<int, int32_t> keys[] = {
        {Qt::Key_Space, ui::kKey_Space}, {Qt::Key_Backspace, ui::kKey_Backspace}, {Qt::Key_Tab, ui::kKey_Tab},
        {Qt::Key_Backtab, ui::kKey_Tab}, {Qt::Key_Return, ui::kKey_Return}, {Qt::Key_Enter, ui::kKey_Enter},
        {Qt::Key_Escape, ui::kKey_Escape}, {Qt::Key_Print, ui::kKey_PrintScreen},
        {Qt::Key_ScrollLock, ui::kKey_ScrollLock}, {Qt::Key_Pause, ui::kKey_Pause}, {Qt::Key_Insert, ui::kKey_Insert},
        {Qt::Key_Delete, ui::kKey_Delete}, {Qt::Key_Home, ui::kKey_Home}, {Qt::Key_End, ui::kKey_End},
        {Qt::Key_PageUp, ui::kKey_PageUp}, {Qt::Key_PageDown, ui::kKey_PageDown}, {Qt::Key_Help, ui::kKey_Help},
        {Qt::Key_Clear, ui::kKey_Clear}, {Qt::Key_Left, ui::kKey_Left}, {Qt::Key_Right, ui::kKey_Right},
        {Qt::Key_Up, ui::kKey_Up}, {Qt::Key_Down, ui::kKey_Down}, {Qt::Key_NumLock, ui::kKey_NumLock},
        {Qt::Key_Meta, ui::kKey_Command}, {Qt::Key_Alt, ui::kKey_Alt}, {Qt::Key_Control, ui::kKey_Control},
        {Qt::Key_Shift, ui::kKey_Shift}, {Qt::Key_CapsLock, ui::kKey_CapsLock}, {Qt::Key_Menu, ui::kKey_ContextMenu},
    };
    // F1 to F24 are consecutive in Qt, and the toolkit's codes must be too: F5 gives kKey_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return ui::kKey_F1 + (qtKey - Qt::Key_F1);
    for (const auto& [from, to] : keys) {
        if (from == qtKey)
            return to;
    }
    return ui::kKey_None;
}

ui::KeyboardEvent ToKeyboardEvent(const QKeyEvent& event, bool down)
{
    const int32_t code = ToKeyCode(event.key());
    const QString text = event.text();
    // Only the first UTF-16 unit of the text is kept.
    char16_t character = text.isEmpty() ? 0 : static_cast<char16_t>(text.at(0).unicode());
    if (code == ui::kKey_Space)
        character = u' ';
    // With Ctrl the text is a control character (or none): the key's own character stands in for it.
    const int key = event.key();
    // Ctrl+C brings the text 0x03 and the key 'C' (0x43), so the character becomes 'c' (0x63), or
    // 'C' with Shift. The range takes in printable ASCII after the space.
    if (code == ui::kKey_None && character < 0x20 && key > Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
        character = static_cast<char16_t>(letter && !(event.modifiers() & Qt::ShiftModifier) ? key - Qt::Key_A + 'a' : key);
    }
    return ui::KeyboardEvent(down ? ui::kKeyboardAction_Down : ui::kKeyboardAction_Up, ui::KeyCode(code), character,
                             ToModifierFlags(event.modifiers()), event.isAutoRepeat());
}

}
