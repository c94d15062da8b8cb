// Menus from a "menudef" document: menus, items with numeric ids or command names, separators and submenus.
#pragma once

#include "toolkit/qelui/utility/OSMenu.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qelui::utility {

// Titles go through the installed localizer. An element with os='win' is kept on this system, which stands in
// for that one; one for another system is left out. An item's "command" is looked up in the names first, then
// through the function; ids must lie between 1 and 65535 and a "menu" may carry a "menuid" under which its
// submenu is found later.
class UI_XMLMenuParser {
public:
    using NameToID = std::function<int32_t(std::string_view name)>;

    // Appends the document's menus to the menu; a document that is no menu definition, or names an unknown
    // command or a bad id, appends nothing and is reported by Succeeded and GetError.
    UI_XMLMenuParser(OSMenu* menu, std::string_view text, const std::map<std::string, int32_t>& names = {},
                     NameToID nameToID = {});

    bool Succeeded() const { return error_.empty(); }
    const std::string& GetError() const { return error_; }
    // The submenu that was declared with the menu id, or null.
    OSMenu* GetMenuForID(int32_t menuId) const;

private:
    std::string error_;
    std::map<int32_t, OSMenuP> menus_;
};

}
