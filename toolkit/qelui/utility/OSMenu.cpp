// Menu models.
#include "toolkit/qelui/utility/OSMenu.h"

#include <algorithm>

namespace qelui::utility {

// Holds a menu's items in a vector and edits them by position or by command id. Calls by id go
// through FindItemID to get an index, then take the same route as calls by index. ItemAt and
// GetItem check the range, so the -1 of a failed search becomes null and the call does nothing.
// Inserting or removing shifts the indexes of later items, so callers should not keep them across
// such changes.
OSMenu::OSMenu() = default;

OSMenu::~OSMenu() = default;

OSMenu::Item* OSMenu::ItemAt(int32_t index)
{
    return index >= 0 && index < Size() ? &items_[static_cast<size_t>(index)] : nullptr;
}

// The pointer is good only until items are added or removed, as the vector may move its elements.
const OSMenu::Item* OSMenu::GetItem(int32_t index) const
{
    return index >= 0 && index < Size() ? &items_[static_cast<size_t>(index)] : nullptr;
}

int32_t OSMenu::AppendItem(const std::u16string& text, int32_t commandId, const OSMenuP& subMenu)
{
    Item item;
    item.text = text;
    item.commandId = commandId;
    item.subMenu = subMenu;
    items_.push_back(std::move(item));
    return Size() - 1;
}

// An item that only opens a submenu gets command id 0, the same value GetItemID returns for a bad
// index.
int32_t OSMenu::AppendItem(const std::u16string& text, const OSMenuP& subMenu) { return AppendItem(text, 0, subMenu); }

void OSMenu::InsertItem(int32_t index, const std::u16string& text, int32_t commandId)
{
    Item item;
    item.text = text;
    item.commandId = commandId;
    // A negative index appends as well: in a menu of three items, -1, 3 and 7 all put the new one
    // last.
    const auto at = index < 0 || index > Size() ? items_.end() : items_.begin() + index;
    items_.insert(at, std::move(item));
}

void OSMenu::AppendSeparator(int32_t kind)
{
    Item item;
    item.separator = true;
    items_.push_back(std::move(item));
}

void OSMenu::RemoveItem(int32_t index)
{
    if (GetItem(index))
        items_.erase(items_.begin() + index);
}

void OSMenu::RemoveItemID(int32_t commandId)
{
    // Only the first item with the id is removed; duplicates further down stay.
    const int32_t index = FindItemID(commandId);
    if (index >= 0)
        RemoveItem(index);
}

void OSMenu::SetItemEnabled(int32_t index, bool enabled)
{
    if (Item* item = ItemAt(index))
        item->enabled = enabled;
}

bool OSMenu::IsItemEnabled(int32_t index) const { return GetItem(index) && GetItem(index)->enabled; }

void OSMenu::SetItemID(int32_t index, int32_t commandId)
{
    if (Item* item = ItemAt(index))
        item->commandId = commandId;
}

int32_t OSMenu::GetItemID(int32_t index) const { return GetItem(index) ? GetItem(index)->commandId : 0; }

void OSMenu::SetItemChecked(int32_t index, bool checked)
{
    if (Item* item = ItemAt(index))
        item->checked = checked;
}

void OSMenu::SetItemIDChecked(int32_t commandId, bool checked) { SetItemChecked(FindItemID(commandId), checked); }

bool OSMenu::IsItemChecked(int32_t index) const { return GetItem(index) && GetItem(index)->checked; }

void OSMenu::SetItemRadioChecked(int32_t index, bool checked)
{
    // Independent of the checked flag, and the marks of neighbouring items are left alone: the
    // caller clears the old choice of a group.
    if (Item* item = ItemAt(index))
        item->radio = checked;
}

bool OSMenu::IsItemRadioChecked(int32_t index) const { return GetItem(index) && GetItem(index)->radio; }

bool OSMenu::IsItemSeparator(int32_t index) const { return GetItem(index) && GetItem(index)->separator; }

void OSMenu::SetItemIDSubMenu(int32_t commandId, const OSMenuP& subMenu)
{
    if (Item* item = ItemAt(FindItemID(commandId)))
        item->subMenu = subMenu;
}

// The item keeps its reference to the submenu; a caller that needs it for longer must take its
// own.
OSMenu* OSMenu::GetItemSubMenu(int32_t index) const { return GetItem(index) ? GetItem(index)->subMenu.get() : nullptr; }

std::u16string OSMenu::GetItemText(int32_t index) const { return GetItem(index) ? GetItem(index)->text : std::u16string(); }

void OSMenu::SetItemText(int32_t index, const std::u16string& text)
{
    if (Item* item = ItemAt(index))
        item->text = text;
}

int32_t OSMenu::FindItemID(int32_t commandId) const
{
    // Separators carry the default id 0, so without this test a search for 0 could return a line.
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [commandId](const Item& item) { return !item.separator && item.commandId == commandId; });
    return found == items_.end() ? -1 : static_cast<int32_t>(found - items_.begin());
}

OSMenuP CreateOSMenu() { return OSMenuP(new OSMenu); }

// Adds a reference to the same menu and copies nothing, so edits show through both pointers; null
// gives a null pointer.
OSMenuP CreateOSMenuFromPlatformMenu(PlatformMenu menu) { return OSMenuP(menu); }

}
