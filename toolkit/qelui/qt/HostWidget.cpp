// A window's widget: painting and input, each entry from Qt guarded so that no error crosses back into Qt.
#include "toolkit/qelui/qt/HostWidget.h"

#include "toolkit/qelui/qt/CursorDisplay.h"
#include "toolkit/qelui/qt/EventTranslation.h"
#include "toolkit/qelui/qt/HoverToolTip.h"
#include "toolkit/qelui/qt/MimeData.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <QApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace qelui::ui {

namespace {

// Connects a Qt widget to the OS_Window it shows. Painting wraps a QPainter in a surface and lets
// the window draw on it; mouse, wheel, key and drag events are translated and passed to
// UI_NodeManager or the drop functions once Reachable() agrees. Calls into the window run inside
// Guard, mostly with a UI_NodeP held so that the window outlives a handler that closes it. Between
// drag events, dropTarget_ remembers the node under the drag until a drop or a leave clears it.
MouseButton toButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kMouseButton_Left;
    case Qt::RightButton: return kMouseButton_Right;
    case Qt::MiddleButton: return kMouseButton_Middle;
    default: return kMouseButton_None;
    }
}

}

HostWidget::HostWidget(OS_Window* window, Qt::WindowFlags flags) : QWidget(nullptr, flags), window_(window)
{
    // Without tracking, Qt sends moves only while a button is held, and the cursor query and the
    // tooltips need the others too.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer fills the background before paintEvent(), so the window has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAcceptDrops(true);
}

// False after Forget() has cleared window_, and while the manager refuses input for this window.
bool HostWidget::Reachable() const { return window_ && UI_NodeManager::Get()->AcceptsInput(window_); }

bool HostWidget::event(QEvent* event)
{
    // Tab and Backtab move the focus among the nodes before Qt sees them.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // With Ctrl or Alt held, the key falls through to QWidget::event() and arrives at
        // keyPressEvent() like other keys.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (Reachable()) {
                // Shift+Tab usually arrives as Backtab but can also come as Tab with the Shift
                // modifier; both go backwards.
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                UI_NodeManager::Get()->Guard([&] {
                    const UI_NodeP held = window_;
                    UI_NodeManager::Get()->MoveFocus(window_->GetFocusWindow(), forward);
                });
            }
            // Consumed even when the window takes no input, so that Tab reaches neither
            // DeliverKey() nor Qt's own focus handling.
            return true;
        }
    }
    return QWidget::event(event);
}

void HostWidget::paintEvent(QPaintEvent* event)
{
    if (!window_)
        return;
    QPainter painter(this);
    // The painter lives on this stack frame, while the counted surface may outlive it. That is why
    // Detach() stands after Guard, where it also runs when painting ended in an error.
    const boost::intrusive_ptr<qt::QtSurface> surface(new qt::QtSurface(&painter, window_->GetSupplier()));
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] {
        surface->ClipRect(RectF(static_cast<float>(event->rect().x()), static_cast<float>(event->rect().y()),
                                static_cast<float>(event->rect().width()), static_cast<float>(event->rect().height())));
        vellam::Vellam context(window_->GetSupplier(), surface.get());
        window_->PaintWindow(context);
    });
    // A hook that kept the surface can no longer draw with it.
    surface->Detach();
}

void HostWidget::DeliverMouse(QMouseEvent* event, int action, int clickCount)
{
    // Done before Route() tests Reachable(), so it takes place even for an event that is then
    // dropped.
    qt::SetMouseWidget(this);
    // The position is a placeholder that Route() fills in. For a move, Qt reports no button, which
    // toButton() turns into kMouseButton_None.
    MouseEvent mouse(static_cast<MouseAction>(action), PointF(), toButton(event->button()),
                     qt::ToModifierFlags(event->modifiers()), clickCount);
    Route(mouse, event->position());
}

void HostWidget::Route(MouseEvent& mouse, const QPointF& at)
{
    if (!Reachable())
        return;
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] {
        const PointF local(static_cast<float>(at.x()), static_cast<float>(at.y()));
        mouse.SetPosition(local);
        // Both positions must be set before routing; the cursor query below also reads the global
        // one.
        mouse.SetGlobalPosition(window_->UI_LocalToGlobalF(local));
        UI_Node* root = window_->UI_GetRootNode();
        UI_NodeManager::Get()->RouteMouseEvent(root, mouse);
        // Only moves ask for a cursor. When the query returns false, the widget drops its own
        // cursor, so that one set for an earlier point does not linger.
        if (mouse.GetAction() == kMouseAction_Move &&
            !UI_NodeManager::Get()->RouteCursorQuery(root, mouse.GetGlobalPosition(), mouse.GetModKey()))
            unsetCursor();
    });
}

void HostWidget::mousePressEvent(QMouseEvent* event) { DeliverMouse(event, kMouseAction_Down, 1); }

// Qt sends a double click in place of the second press, so this handler has to deliver that Down
// itself, with a click count of 2.
void HostWidget::mouseDoubleClickEvent(QMouseEvent* event) { DeliverMouse(event, kMouseAction_Down, 2); }

void HostWidget::mouseReleaseEvent(QMouseEvent* event) { DeliverMouse(event, kMouseAction_Up, 0); }

void HostWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Routed first, so that the test below sees a capture that a handler has just begun or a
    // window it has closed.
    DeliverMouse(event, kMouseAction_Move, 0);
    // A tip only for a pointer that moves free: no button held, no drag, no modal window in the way.
    if (event->buttons() == Qt::NoButton && !UI_NodeManager::Get()->HasInputCapture() && Reachable()) {
        const PointF local(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
        // The toolkit's global point serves to find the tip's owner, Qt's screen point to place
        // the tip.
        HoverToolTip::Get().PointerMoved(*window_->UI_GetRootNode(), window_->UI_LocalToGlobalF(local),
                                         event->globalPosition().toPoint());
    } else if (HoverToolTip* hover = HoverToolTip::IfMade()) {
        hover->PointerLeft();
    }
}

void HostWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // IfMade() avoids creating the tooltip object merely to tell it that the pointer has left.
    if (HoverToolTip* hover = HoverToolTip::IfMade())
        hover->PointerLeft();
}

void HostWidget::wheelEvent(QWheelEvent* event)
{
    MouseEvent mouse(kMouseAction_Wheel, PointF(), kMouseButton_None, qt::ToModifierFlags(event->modifiers()));
    const QPoint delta = event->angleDelta();
    // Qt measures in eighths of a degree, and a common wheel notch of 15 degrees is 120: a delta
    // of 240 gives 2, one of -120 gives -1.
    mouse.SetMouseWheelDelta(delta.y() / 120);
    mouse.SetMouseWheelDeltaX(delta.x() / 120);
    // Horizontal only when there is no vertical part; a diagonal turn counts as vertical, though
    // both deltas are passed on.
    mouse.SetWheelAxis(delta.y() == 0 && delta.x() != 0 ? kWheelAxis_Horizontal : kWheelAxis_Vertical);
    Route(mouse, event->position());
}

void HostWidget::DeliverKey(QKeyEvent* event, bool down)
{
    if (!Reachable())
        return;
    const UI_NodeP held = window_;
    // Keys start at the window's focus node, whereas mouse events start at its root.
    UI_NodeManager::Get()->Guard([&] { UI_NodeManager::Get()->RouteKeyEvent(window_->GetFocusWindow(), qt::ToKeyboardEvent(*event, down)); });
}

void HostWidget::keyPressEvent(QKeyEvent* event) { DeliverKey(event, true); }

void HostWidget::keyReleaseEvent(QKeyEvent* event) { DeliverKey(event, false); }

void HostWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // For child windows only. One that already reports the keyboard focus is left alone, so the
    // gain is not announced twice.
    if (window_ && window_->GetKind() == OS_Window::Kind::Child && window_->UI_WantsKeyboardFocus() &&
        !window_->UI_HasKeyboardFocus(true)) {
        const UI_NodeP held = window_;
        UI_NodeManager::Get()->Guard([&] { window_->UI_GainKeyboardFocus(kFocusChange_Mouse); });
    }
}

void HostWidget::closeEvent(QCloseEvent* event)
{
    // Keeps Qt from closing the widget on its own: the event is only a request, and UI_Close()
    // decides what becomes of the window.
    event->ignore();
    if (!window_)
        return;
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] { window_->UI_Close(); });
}

void HostWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !window_)
        return;
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] {
        UI_NodeManager* manager = UI_NodeManager::Get();
        const bool active = isActiveWindow();
        // The capture is cancelled before the window hears of the deactivation, so its handler no
        // longer finds that capture running.
        if (!active && manager->HasInputCapture() && manager->GetInputCapture()->ShouldCancelOnDeactivate())
            manager->EndInputCapture(true);
        if (manager->AreCallbacksEnabled())
            window_->UI_ActivationChanged(active ? kWindowActivation_Activated : kWindowActivation_Deactivated);
    });
}

void HostWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!window_ || window_->GetKind() == OS_Window::Kind::Child)
        return;
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] { window_->HostResized(width(), height()); });
}

namespace {

int32_t effectsOf(Qt::DropActions actions)
{
    // Builds a mask, so a source that offers copy and move sets both bits. Actions without a
    // counterpart here are left out.
    return (actions & Qt::CopyAction ? datatransfer::kDropEffect_Copy : 0) |
           (actions & Qt::MoveAction ? datatransfer::kDropEffect_Move : 0) |
           (actions & Qt::LinkAction ? datatransfer::kDropEffect_Link : 0);
}

Qt::DropAction actionOf(int32_t effect)
{
    // Qt takes a single action, so with several bits set copy wins over move, and move over link.
    if (effect & datatransfer::kDropEffect_Copy)
        return Qt::CopyAction;
    if (effect & datatransfer::kDropEffect_Move)
        return Qt::MoveAction;
    return effect & datatransfer::kDropEffect_Link ? Qt::LinkAction : Qt::IgnoreAction;
}

}

void HostWidget::TrackDrop(QDropEvent* event, int phase)
{
    // Refusal is the starting state, so each early way out, and an error caught by Guard, leaves
    // the event refused.
    event->ignore();
    if (!Reachable())
        return;
    const UI_NodeP held = window_;
    UI_NodeManager::Get()->Guard([&] {
        const PointF at(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
        // Lives only for this call; a node that receives the pointer must not keep it.
        const datatransfer::OSReceiveData received(datatransfer::ReadMimeData(event->mimeData()));
        const int32_t allowed = effectsOf(event->possibleActions());
        const UI_NodeP target = datatransfer::FindDropTarget(window_, at);
        // The old target hears its leave before the new one hears its enter, and also when there
        // is no new one.
        if (dropTarget_ && dropTarget_ != target)
            datatransfer::DeliverDrop(window_, dropTarget_.get(), datatransfer::kDropPhase_Leave, &received, at, allowed);
        // Must be worked out before the next line overwrites dropTarget_.
        const bool entering = target && target != dropTarget_;
        // No leave event follows a drop, so the field is cleared here, before the node handles the
        // drop.
        dropTarget_ = phase == datatransfer::kDropPhase_Drop ? nullptr : target;
        if (!target)
            return;
        // When the drag passes from one node to another, the second gets Enter for that move and
        // Over for the next. A drop keeps its phase even on a node that was never entered.
        const auto step = entering && phase == datatransfer::kDropPhase_Over ? datatransfer::kDropPhase_Enter
                                                                           : static_cast<datatransfer::DropPhase>(phase);
        // The node's answer is cut down to what the source allows: copy and move against a source
        // that allows only move leaves move. If nothing is left, the event stays refused.
        const Qt::DropAction action = actionOf(datatransfer::DeliverDrop(window_, target.get(), step, &received, at, allowed) & allowed);
        if (action != Qt::IgnoreAction) {
            event->setDropAction(action);
            event->accept();
        }
    });
}

void HostWidget::dragEnterEvent(QDragEnterEvent* event)
{
    TrackDrop(event, datatransfer::kDropPhase_Over);
    // Taken in any case, so the moves that follow come here even over nodes that take no drops.
    if (!event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void HostWidget::dragMoveEvent(QDragMoveEvent* event) { TrackDrop(event, datatransfer::kDropPhase_Over); }

void HostWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The local reference keeps the node alive for the delivery, while the field is already clear
    // should the handler set off another drag event.
    const UI_NodeP left = dropTarget_;
    dropTarget_ = nullptr;
    if (left && window_)
        UI_NodeManager::Get()->Guard([&] {
            // A Qt leave event carries no data or position, so unlike the leave sent by
            // TrackDrop() this one passes null data, which the receiver must expect.
            datatransfer::DeliverDrop(window_, left.get(), datatransfer::kDropPhase_Leave, nullptr, PointF(), 0);
        });
}

void HostWidget::dropEvent(QDropEvent* event) { TrackDrop(event, datatransfer::kDropPhase_Drop); }

}
