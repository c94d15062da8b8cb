// Native children by node; their geometry, keys and focus.
#include "toolkit/qelui/qt/NativeChild.h"

#include "toolkit/qelui/qt/EventTranslation.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegion>

#include <cmath>
#include <map>

namespace qelui::ui {

namespace {

std::map<const UI_Node*, NativeChild*>& nativeChildren()
{
    static std::map<const UI_Node*, NativeChild*> registry;
    return registry;
}

QRect toQRect(const RectF& rect)
{
    const Rect32 r = qelcore::geom::RoundOutwards(rect);
    return QRect(r.left, r.top, r.width, r.height);
}

}

NativeChild::NativeChild(UI_Node* node, QWidget* widget) : node_(node), widget_(widget)
{
    nativeChildren()[node] = this;
    widget->hide();
    widget->installEventFilter(this);
}

NativeChild::~NativeChild()
{
    nativeChildren().erase(node_);
    if (widget_) {
        widget_->removeEventFilter(this);
        widget_->hide();
        widget_->deleteLater();
    }
}

NativeChild* NativeChild::Of(const UI_Node* node)
{
    const auto found = nativeChildren().find(node);
    return found == nativeChildren().end() ? nullptr : found->second;
}

void NativeChild::SyncAll(const UI_Node* window)
{
    for (const auto& entry : nativeChildren()) {
        if (entry.first->UI_GetWindow() == window)
            entry.second->Sync();
    }
}

void NativeChild::ReleaseAllFrom(const QWidget* host)
{
    for (const auto& entry : nativeChildren()) {
        QWidget* widget = entry.second->widget_;
        if (widget && widget->parentWidget() == host) {
            widget->hide();
            widget->setParent(nullptr);
        }
    }
}

void NativeChild::Sync()
{
    if (!widget_)
        return;
    OS_Window* window = node_->UI_GetWindow();
    auto* host = window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr;
    if (widget_->parentWidget() != host)
        widget_->setParent(host);
    if (!host)
        return widget_->hide();
    const RectF frame = window->UI_GlobalToLocalF(node_->UI_LocalToGlobalF(node_->UI_GetLocalRectF()));
    RectF visible = frame;
    for (const UI_Node* above = node_->UI_GetParentNode(); above && above != window; above = above->UI_GetParentNode()) {
        if (above->UI_GetClipToSelfEnabled())
            visible = visible.Intersect(window->UI_GlobalToLocalF(above->UI_LocalToGlobalF(above->UI_GetLocalRectF())));
    }
    const QRect geometry = toQRect(frame);
    widget_->setGeometry(geometry);
    if (visible == frame)
        widget_->clearMask();
    else
        widget_->setMask(QRegion(toQRect(visible).translated(-geometry.topLeft())));
    widget_->setVisible(node_->UI_IsVisible() && !visible.IsEmpty() && window->UI_IsVisible());
}

bool NativeChild::OfferKey(QKeyEvent* key)
{
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    UI_NodeManager* manager = UI_NodeManager::Get();
    OS_Window* window = node_->UI_GetWindow();
    if (!window || !manager->AcceptsInput(window))
        return true;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        manager->Guard([&] { manager->MoveFocus(window->GetFocusWindow(), forward); });
        return true;
    }
    bool taken = false;
    manager->Guard([&] { taken = OfferNativeKey(node_, *key); });
    return taken || GiveKeyToWidget(widget_, key);
}

bool NativeChild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return OfferKey(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // Keys the toolkit takes must not be eaten by the widget's own shortcuts.
        return false;
    case QEvent::FocusIn:
        if (node_->UI_WantsKeyboardFocus() && !node_->UI_HasKeyboardFocus()) {
            const UI_NodeP held = node_;
            UI_NodeManager::Get()->Guard([&] { node_->UI_GainKeyboardFocus(kFocusChange_Mouse); });
        }
        return false;
    default:
        return false;
    }
}

bool GiveKeyToWidget(QWidget* widget, QKeyEvent* key)
{
    static_cast<QObject*>(widget)->event(key);
    key->accept();
    return true;
}

bool OfferNativeKey(UI_Node* node, const QKeyEvent& key)
{
    const UI_NodeP held = node;
    const KeyboardEvent event = qt::ToKeyboardEvent(key, true);
    if (node->UI_DoKeyboardEvent(node, event))
        return false;
    return UI_NodeManager::Get()->RouteKeyEventFrom(node->UI_GetParentNode(), event);
}

}
