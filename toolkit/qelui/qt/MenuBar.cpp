// The menu bar on QMenuBar; menus are rebuilt from the model each time they open, so scripts may change them.
#include "toolkit/qelui/qt/MenuBar.h"

#include "toolkit/qelcore/utility/QtText.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace qelui::qt {

using qelcore::utility::ToQString;
using utility::OSMenu;
using utility::OSMenuP;

namespace {

// Deeper menus than any person opens are cut off, so a menu that holds itself cannot recurse forever.
constexpr int kDeepestMenu = 16;

void follow(QMenu& shown, const OSMenuP& menu, const std::shared_ptr<MenuBarCommands>& commands, int depth);

void fill(QMenu& shown, const OSMenu& menu, const std::shared_ptr<MenuBarCommands>& commands, int depth)
{
    shown.clear();
    for (int32_t index = 0; index < menu.Size(); ++index) {
        // A copy: asking for the state may change the menu.
        const OSMenu::Item item = *menu.GetItem(index);
        if (item.separator) {
            shown.addSeparator();
            continue;
        }
        if (item.subMenu) {
            if (depth < kDeepestMenu)
                follow(*shown.addMenu(ToQString(item.text)), item.subMenu, commands, depth + 1);
            continue;
        }
        bool enabled = item.enabled;
        bool checked = item.checked || item.radio;
        if (commands->state)
            commands->state(item.commandId, enabled, checked);
        QAction* action = shown.addAction(ToQString(item.text));
        action->setEnabled(enabled);
        action->setCheckable(checked);
        action->setChecked(checked);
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
