// Menus of the operating system: counted menu models shown as native popup and context menus.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qelui::ui {
class UI_Node;
}

namespace qelui::utility {

class OSMenu;
using OSMenuP = boost::intrusive_ptr<OSMenu>;

// Items are addressed by index from 0 or by command id; indexes and ids that name no item change nothing.
class OSMenu : public qelcore::utility::RefCountedObject {
public:
    OSMenu();
    ~OSMenu() override;

    // Returns the new item's index.
    int32_t AppendItem(const std::u16string& text, int32_t commandId, const OSMenuP& subMenu = nullptr);
    int32_t AppendItem(const std::u16string& text, const OSMenuP& subMenu);
    // Past the end appends.
    void InsertItem(int32_t index, const std::u16string& text, int32_t commandId);
    // The kind is kept for callers that pass one; every separator is a line.
    void AppendSeparator(int32_t kind = 0);
    void RemoveItem(int32_t index);
    void RemoveItemID(int32_t commandId);
    void RemoveAllItems() { items_.clear(); }

    void SetItemEnabled(int32_t index, bool enabled);
    bool IsItemEnabled(int32_t index) const;
    void SetItemID(int32_t index, int32_t commandId);
    int32_t GetItemID(int32_t index) const;
    void SetItemChecked(int32_t index, bool checked);
    void SetItemIDChecked(int32_t commandId, bool checked);
    bool IsItemChecked(int32_t index) const;
    void SetItemRadioChecked(int32_t index, bool checked);
    bool IsItemRadioChecked(int32_t index) const;
    bool IsItemSeparator(int32_t index) const;
    void SetItemIDSubMenu(int32_t commandId, const OSMenuP& subMenu);
    // Null when the item has none.
    OSMenu* GetItemSubMenu(int32_t index) const;
    std::u16string GetItemText(int32_t index) const;
    void SetItemText(int32_t index, const std::u16string& text);
    // The index of the first item with the id, or -1.
    int32_t FindItemID(int32_t commandId) const;
    int32_t Size() const { return static_cast<int32_t>(items_.size()); }

    struct Item {
        std::u16string text;
        int32_t commandId = 0;
        OSMenuP subMenu;
        bool separator = false;
        bool enabled = true;
        bool checked = false;
        bool radio = false;
    };
    const Item* GetItem(int32_t index) const;

private:
    Item* ItemAt(int32_t index);
    std::vector<Item> items_;
};

OSMenuP CreateOSMenu();

// The application's menus are toolkit menus already: the platform menu is the menu itself.
using PlatformMenu = OSMenu*;
OSMenuP CreateOSMenuFromPlatformMenu(PlatformMenu menu);

// Shows the menu below the rectangle (in the node's coordinates) and returns the chosen item's command id, 0 when
// nothing was chosen. The menu runs its own event loop; the node may go away meanwhile. A dialog responder
// (qelui/dialogs/DialogResponder.h), when set, chooses in place of the user; an empty menu is never shown.
int32_t UI_DoPopupMenu(const OSMenuP& menu, ui::UI_Node* node, const qelcore::geom::RectF& rect, bool below = true);
// Shows the menu at the point (in the node's coordinates).
int32_t UI_DoContextMenu(const OSMenuP& menu, ui::UI_Node* node, const qelcore::geom::PointF& point);

}
