// Keyboard shortcuts: keys with modifiers mapped to commands, performed through the command chain.
#pragma once

#include "toolkit/qelui/ui/Events.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace kirn::uisupport {

class KeyCommandManager {
public:
    static KeyCommandManager& Get();

    // Maps the key (with the event modifier flags) to the command; a later mapping of the key replaces the
    // earlier one. The action and the remaining arguments are kept for callers that pass them; mappings act on
    // the key's press.
    void AddKeyMapping(int32_t commandId, const qelui::ui::KeyboardCode& code, uint8_t modifiers, int32_t keyAction = 0,
                       const void* context = nullptr, bool repeats = false, bool global = false);
    void RemoveAllKeyMappings() { mappings_.clear(); }
    // Adds the bindings of a "keymap" document: each "keycmd" names a registered command ("cmd"), a character
    // ("uchar") or a control-key number ("key"), and in "mod" any of "cmdkey", "shift" and "alt". Bindings that
    // need the Control key beside the command key ("macctrlkey") are left out, as are unknown commands and keys
    // (counted in skipped). False with the reason when the document is no key map; nothing is added then.
    bool LoadKeyMappingsFromBuffer(std::string_view text, std::string* reason = nullptr, int32_t* skipped = nullptr);
    // The mapped command of a pressed key, or 0.
    int32_t FindCommand(const qelui::ui::KeyboardEvent& event) const;
    // Performs the mapped command when the chain enables it; true when a command took the key.
    bool RouteKeyEvent(const qelui::ui::KeyboardEvent& event);

private:
    using Key = std::pair<uint32_t, uint8_t>;
    std::map<Key, int32_t> mappings_;
};

}
