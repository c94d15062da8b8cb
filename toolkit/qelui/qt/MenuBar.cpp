// The menu bar on QMenuBar; menus are rebuilt from the model each time they open, so scripts may change them.
#include "toolkit/qelui/qt/MenuBar.h"

#include "toolkit/qelcore/utility/QtText.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <vector>

namespace qelui::qt {

using qelcore::utility::ToQString;
using utility::OSMenu;
using utility::OSMenuP;

namespace {

// Deeper menus than any person opens are cut off, so a menu that holds itself cannot recurse forever.
constexpr int kDeepestMenu = 16;

void follow(QMenu& shown, const OSMenuP& menu, const std::shared_ptr<MenuBarCommands>& commands, int depth);

// Asking for the states settles a menu at most this many times.
constexpr int kSettlingPasses = 4;

struct ShownItem {
    OSMenu::Item item;
    bool enabled = true;
    bool checked = false;
};

bool same(const OSMenu::Item& a, const OSMenu::Item& b)
{
    return a.text == b.text && a.commandId == b.commandId && a.subMenu == b.subMenu && a.separator == b.separator;
}

bool standsStill(const std::vector<ShownItem>& shown, const OSMenu& menu)
{
    if (static_cast<int32_t>(shown.size()) != menu.Size())
        return false;
    for (int32_t index = 0; index < menu.Size(); ++index) {
        if (!same(shown[static_cast<size_t>(index)].item, *menu.GetItem(index)))
            return false;
    }
    return true;
}

// The menu's items with their states. Asking for a state may change the menu (Open Recent rebuilds itself when
// asked for its first item): the states are asked again until the menu stands still, so that each item shows the
// text of the command its id reaches.
std::vector<ShownItem> settle(const OSMenu& menu, const MenuBarCommands& commands)
{
    std::vector<ShownItem> shown;
    for (int pass = 0; pass < kSettlingPasses; ++pass) {
        shown.clear();
        for (int32_t index = 0; index < menu.Size(); ++index) {
            ShownItem entry{*menu.GetItem(index)};
            entry.enabled = entry.item.enabled;
            entry.checked = entry.item.checked || entry.item.radio;
            if (!entry.item.separator && !entry.item.subMenu && commands.state)
                commands.state(entry.item.commandId, entry.enabled, entry.checked);
            shown.push_back(std::move(entry));
        }
        if (standsStill(shown, menu))
            break;
    }
    return shown;
}

void fill(QMenu& shown, const OSMenu& menu, const std::shared_ptr<MenuBarCommands>& commands, int depth)
{
    shown.clear();
    for (const ShownItem& entry : settle(menu, *commands)) {
        const OSMenu::Item& item = entry.item;
        if (item.separator) {
            shown.addSeparator();
            continue;
        }
        if (item.subMenu) {
            if (depth < kDeepestMenu)
                follow(*shown.addMenu(ToQString(item.text)), item.subMenu, commands, depth + 1);
            continue;
        }
        QAction* action = shown.addAction(ToQString(item.text));
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        const int32_t id = item.commandId;
        QObject::connect(action, &QAction::triggered, action, [commands, id] {
            if (commands->perform)
                commands->perform(id);
        });
    }
}

void follow(QMenu& shown, const OSMenuP& menu, const std::shared_ptr<MenuBarCommands>& commands, int depth)
{
    QMenu* target = &shown;
    QObject::connect(&shown, &QMenu::aboutToShow, &shown,
                     [target, menu, commands, depth] { fill(*target, *menu, commands, depth); });
    // An empty QMenu never opens: a placeholder action lets it, and is replaced as it opens.
    shown.addAction(QString());
}

}

void ShowMenuBar(QMainWindow& window, const OSMenuP& menu, MenuBarCommands commands)
{
    auto shared = std::make_shared<MenuBarCommands>(std::move(commands));
    auto* bar = new QMenuBar(&window);
    bar->setNativeMenuBar(false);
    for (int32_t index = 0; menu && index < menu->Size(); ++index) {
        const OSMenu::Item& item = *menu->GetItem(index);
        if (item.subMenu)
            follow(*bar->addMenu(ToQString(item.text)), item.subMenu, shared, 1);
    }
    window.setMenuBar(bar);
}

}
