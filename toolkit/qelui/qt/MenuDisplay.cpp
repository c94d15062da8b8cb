// Menus shown with QMenu: built from the model when shown, run in their own loop, answered by command id.
#include "toolkit/qelui/utility/OSMenu.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <QCursor>
#include <QMenu>

#include <cmath>

namespace qelui::utility {

using qelcore::utility::ToQString;

namespace {

void fill(QMenu& shown, const OSMenu& menu, int depth)
{
    for (int32_t index = 0; index < menu.Size(); ++index) {
        const OSMenu::Item& item = *menu.GetItem(index);
        if (item.separator) {
            shown.addSeparator();
            continue;
        }
        // Deeper menus than any person opens are cut off, so a menu that holds itself cannot recurse forever.
        if (item.subMenu && depth < 16) {
            QMenu* sub = shown.addMenu(ToQString(item.text));
            sub->setEnabled(item.enabled);
            fill(*sub, *item.subMenu, depth + 1);
            continue;
        }
        QAction* action = shown.addAction(ToQString(item.text));
        action->setData(item.commandId);
        action->setEnabled(item.enabled);
        if (item.checked || item.radio) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// The screen point of a point of the node.
QPoint screenPoint(ui::UI_Node* node, const qelcore::geom::PointF& point)
{
    ui::OS_Window* window = node ? node->UI_GetWindow() : nullptr;
    auto* widget = window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr;
    if (!widget)
        return QCursor::pos();
    const qelcore::geom::PointF local = window->UI_GlobalToLocalF(node->UI_LocalToGlobalF(point));
    return widget->mapToGlobal(QPoint(qelcore::geom::ClampToPixels(std::round(local.x)), qelcore::geom::ClampToPixels(std::round(local.y))));
}

// The responder, when one is set, chooses in place of the user.
int32_t run(const OSMenuP& menu, const QPoint& at, dialogs::DialogKind kind)
{
    if (!menu || menu->Size() == 0)
        return 0;
    const OSMenuP held = menu;
    dialogs::DialogRequest request;
    request.kind = kind;
    request.menu = held.get();
    dialogs::DialogAnswer answer;
    if (dialogs::AskDialogResponder(request, answer))
        return answer.accepted ? answer.response : 0;
    QMenu shown;
    fill(shown, *held, 0);
    QAction* chosen = shown.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

}

int32_t UI_DoPopupMenu(const OSMenuP& menu, ui::UI_Node* node, const qelcore::geom::RectF& rect, bool below)
{
    const qelcore::geom::PointF corner(rect.left, below ? rect.Bottom() : rect.top);
    return run(menu, screenPoint(node, corner), dialogs::DialogKind::PopupMenu);
}

int32_t UI_DoContextMenu(const OSMenuP& menu, ui::UI_Node* node, const qelcore::geom::PointF& point)
{
    return run(menu, screenPoint(node, point), dialogs::DialogKind::ContextMenu);
}

}
