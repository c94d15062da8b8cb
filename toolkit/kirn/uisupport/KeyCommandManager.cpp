// Shortcut lookup: character keys compare without regard to case, so Ctrl+Q and Ctrl+Shift+q differ only by Shift.
#include "toolkit/kirn/uisupport/KeyCommandManager.h"

#include "toolkit/kirn/uisupport/CommandHandler.h"

namespace kirn::uisupport {

using qelui::ui::KeyboardCode;
using qelui::ui::KeyboardEvent;

namespace {

uint32_t normalised(uint32_t code)
{
    if (!(code & KeyboardCode::kCharacterFlag))
        return code;
    const uint32_t character = code & ~KeyboardCode::kCharacterFlag;
    return (character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character) | KeyboardCode::kCharacterFlag;
}

uint8_t shortcutModifiers(uint8_t modifiers)
{
    return modifiers & (qelui::ui::kModKey_Shift | qelui::ui::kModKey_Alt | qelui::ui::kModKey_Command);
}

}

KeyCommandManager& KeyCommandManager::Get()
{
    static KeyCommandManager manager;
    return manager;
}

void KeyCommandManager::AddKeyMapping(int32_t commandId, const KeyboardCode& code, uint8_t modifiers,
                                      int32_t keyAction, const void* context, bool repeats, bool global)
{
    mappings_[Key(normalised(code.GetValue()), shortcutModifiers(modifiers))] = commandId;
}

int32_t KeyCommandManager::FindCommand(const KeyboardEvent& event) const
{
    if (event.GetAction() != qelui::ui::kKeyboardAction_Down)
        return 0;
    const uint32_t code = normalised(KeyboardCode::Of(event).GetValue());
    const auto found = mappings_.find(Key(code, shortcutModifiers(event.GetModKey())));
    return found == mappings_.end() ? 0 : found->second;
}

bool KeyCommandManager::RouteKeyEvent(const KeyboardEvent& event)
{
    const int32_t command = FindCommand(event);
    if (command == 0)
        return false;
    bool enabled = false;
    bool checked = false;
    std::u16string text;
    CommandHandlerBase::CallCommandEnabledChain(command, enabled, checked, text);
    return enabled && CommandHandlerBase::CallCommandChain(command);
}

}
