// Shortcut lookup: character keys compare without regard to case, so Ctrl+Q and Ctrl+Shift+q differ only by Shift,
// and a shifted punctuation character as the key it is typed with, so Ctrl+Shift+` holds when Shift made it "~".
#include "toolkit/kirn/uisupport/KeyCommandManager.h"

#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/kirn/uisupport/CommandRegistry.h"
#include "toolkit/qelcore/xml/GuardedXmlReader.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <string_view>
#include <vector>

namespace kirn::uisupport {

using qelui::ui::KeyboardCode;
using qelui::ui::KeyboardEvent;

namespace {

// Maps key presses to command ids and performs them. Key map documents go through readBinding into
// AddKeyMapping, and events go through RouteKeyEvent to FindCommand. Both sides reduce the key
// code and the modifiers with the same helpers before they touch the map, so a change to a helper
// must hold for stored mappings and lookups alike. Command names are resolved while a key map
// loads, so CommandRegistry has to be filled before that.
uint32_t normalised(uint32_t code)
{
    if (!(code & KeyboardCode::kCharacterFlag))
        return code;
    const uint32_t character = code & ~KeyboardCode::kCharacterFlag;
    return (character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character) | KeyboardCode::kCharacterFlag;
}

// The key a shifted punctuation character is typed with on the US layout ('~' on '`'), as key maps name it.
uint32_t unshifted(uint32_t code)
{
    // The two strings run in parallel and must keep equal length and order: '~' at index 0 gives
    // '`', and '?' at index 20 gives '/'.
    static constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static constexpr std::string_view base = "`1234567890-=[]\\;',./";
    const uint32_t character = code & ~KeyboardCode::kCharacterFlag;
    // The bound of 128 comes before the narrowing to char, which could otherwise turn a wider
    // character into a listed one: 0x17E would become 0x7E, '~'.
    const size_t at = (code & KeyboardCode::kCharacterFlag) && character < 128 ? shifted.find(char(character))
                                                                                 : std::string_view::npos;
    return at == std::string_view::npos ? code : uint32_t(uint8_t(base[at])) | KeyboardCode::kCharacterFlag;
}

uint8_t shortcutModifiers(uint8_t modifiers)
{
    // Other modifier bits are dropped from mappings and events alike, so they never keep a
    // shortcut from matching.
    return modifiers & (qelui::ui::kModKey_Shift | qelui::ui::kModKey_Alt | qelui::ui::kModKey_Command);
}

using qelcore::xml::XmlElement;

const XmlElement* child(const XmlElement& element, std::string_view name)
{
    for (const XmlElement& candidate : element.children)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

// One "keycmd" entry as read; the code carries the character flag when it came from "uchar" and is
// a bare key number when it came from "key".
struct Binding {
    int32_t command = 0;
    uint32_t code = 0;
    uint8_t modifiers = 0;
};

// False for a binding this system cannot take.
bool readBinding(const XmlElement& element, const qelcore::xml::XmlLimits& limits, Binding& binding)
{
    const XmlElement* name = child(element, "cmd");
    // The id is fixed here, so a later change in the registry does not reach mappings already
    // made. An id of 0 means the name is unknown.
    binding.command = name ? CommandRegistry::Get().CommandIDForName(name->text) : 0;
    if (binding.command == 0)
        return false;
    const XmlElement* character = child(element, "uchar");
    const XmlElement* key = child(element, "key");
    double number = 0;
    // Only a single byte from '!' to '~' counts as a character; a space or a longer text falls
    // through to "key". When both elements are usable, the character wins.
    if (character && character->text.size() == 1 && character->text[0] > ' ' && character->text[0] < 0x7f)
        binding.code = static_cast<uint8_t>(character->text[0]) | KeyboardCode::kCharacterFlag;
    else if (key && qelcore::xml::ReadNumber(key->text, limits, number) && number >= qelui::ui::kKey_Space &&
             number <= qelui::ui::kKey_ContextMenu && number == static_cast<int32_t>(number))
        binding.code = static_cast<uint32_t>(number);
    else
        return false;
    if (const XmlElement* modifiers = child(element, "mod")) {
        // One unknown modifier refuses the whole binding. Ignoring it would claim another
        // shortcut: Q with "cmdkey" and "macctrlkey" would be bound as plain command+Q.
        for (const XmlElement& modifier : modifiers->children) {
            if (modifier.name == "cmdkey")
                binding.modifiers |= qelui::ui::kModKey_Command;
            else if (modifier.name == "shift")
                binding.modifiers |= qelui::ui::kModKey_Shift;
            else if (modifier.name == "alt")
                binding.modifiers |= qelui::ui::kModKey_Alt;
            else
                return false;
        }
    }
    return true;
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
    // Because the code is normalised, 'q' and 'Q' with the same modifiers share one entry: 'q' is
    // 113, and 113 - 97 + 65 gives 81, 'Q'. Codes without the character flag stay as they are, so
    // key number 97 is not taken for the letter 'a'.
    mappings_[Key(normalised(code.GetValue()), shortcutModifiers(modifiers))] = commandId;
}

bool KeyCommandManager::LoadKeyMappingsFromBuffer(std::string_view text, std::string* reason, int32_t* skipped)
{
    qelcore::xml::XmlLimits limits;
    XmlElement root;
    qelcore::xml::XmlError error;
    std::string problem;
    if (!qelcore::xml::ReadXmlDocument(text, "key map", limits, root, error))
        problem = error.Text();
    else if (root.name != "keymap")
        problem = "the root element is \"" + root.name + "\", not \"keymap\"";
    // This return comes before the first mapping is added, and it leaves skipped unwritten, so
    // callers should read that count only after true.
    if (!problem.empty()) {
        if (reason)
            *reason = problem;
        return false;
    }
    int32_t left = 0;
    for (const XmlElement& element : root.children) {
        Binding binding;
        // Elements of other names are passed over without being counted as skipped.
        if (element.name != "keycmd")
            continue;
        if (readBinding(element, limits, binding))
            AddKeyMapping(binding.command, KeyboardCode(binding.code), binding.modifiers, 1);
        else
            ++left;
    }
    if (skipped)
        *skipped = left;
    return true;
}

int32_t KeyCommandManager::FindCommand(const KeyboardEvent& event) const
{
    // Only the press counts, so releasing the key does not perform the command a second time.
    if (event.GetAction() != qelui::ui::kKeyboardAction_Down)
        return 0;
    const uint32_t code = normalised(KeyboardCode::Of(event).GetValue());
    const uint8_t modifiers = shortcutModifiers(event.GetModKey());
    auto found = mappings_.find(Key(code, modifiers));
    // The exact character is tried first, so a mapping of '~' with Shift wins over one of '`' with
    // Shift. The second lookup changes only the character and keeps Shift among the modifiers: a
    // typed '~' then finds Shift+'`', never a plain '`'.
    if (found == mappings_.end() && (modifiers & qelui::ui::kModKey_Shift))
        found = mappings_.find(Key(unshifted(code), modifiers));
    return found == mappings_.end() ? 0 : found->second;
}

bool KeyCommandManager::RouteKeyEvent(const KeyboardEvent& event)
{
    // While a modal window runs its keys are its own: a shortcut would open another window over it (a dialog in
    // a dialog, one more per key repeat) or change what it stands on.
    if (qelui::ui::UI_NodeManager::Get()->GetModalWindow())
        return false;
    const int32_t command = FindCommand(event);
    if (command == 0)
        return false;
    // Starts false, so a command is performed only if the chain sets it. A disabled command
    // returns false like an unmapped key, which leaves the key to the caller.
    bool enabled = false;
    bool checked = false;
    std::u16string text;
    CommandHandlerBase::CallCommandEnabledChain(command, enabled, checked, text);
    return enabled && CommandHandlerBase::CallCommandChain(command);
}

}
