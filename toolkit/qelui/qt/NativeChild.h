// A Qt widget that stands for a node inside its window's widget: it follows the node's rectangle, clip,
// visibility and keyboard focus, and offers its keys to the toolkit first.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

#include <QObject>
#include <QPointer>
#include <QKeyEvent>
#include <QWidget>

namespace qelui::ui {

class NativeChild : public QObject {
public:
    // The node owns the NativeChild; the widget belongs to the window's widget once placed, and is freed by the
    // event loop after the node.
    NativeChild(UI_Node* node, QWidget* widget);
    ~NativeChild() override;

    QWidget* Widget() const { return widget_; }
    UI_Node* Node() const { return node_; }
    // Puts the widget where the node is in its window, clipped by the clipping nodes above it, shown when the node
    // is visible.
    void Sync();

    // The native child of a node, or null.
    static NativeChild* Of(const UI_Node* node);
    // Places every native child whose node lies in the window.
    static void SyncAll(const UI_Node* window);
    // Takes every native widget out of a window's widget that is going away, so it lives on with its node.
    static void ReleaseAllFrom(const QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OfferKey(QKeyEvent* key);

    UI_Node* node_;
    QPointer<QWidget> widget_;
};

// Hands the key to the widget and ends it there, so a key the widget ignores does not reach its parent (the window's
// widget, which would route it a second time). True.
bool GiveKeyToWidget(QWidget* widget, QKeyEvent* key);

// Keys for a native widget: the node's UI_DoKeyboardEvent first (true lets the widget have the key); otherwise the
// node's ancestors, its window and the framework's shortcuts, and the widget only when none of them took it.
// True when the toolkit took the key.
bool OfferNativeKey(UI_Node* node, const QKeyEvent& key);

}
