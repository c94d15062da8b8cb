// The tooltip of the node under the pointer: shown after the hover delay with the node's text as it is then, given
// each new text while it shows, and gone when the pointer leaves the node or the window, on a click, the wheel or a
// key. Which node's tooltip shows is the node tree's answer (UI_Node::UI_FindToolTipOwnerAt).
#pragma once

#include "toolkit/qelui/qt/ToolTipWindow.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QLabel;

namespace qelui::ui {

class HoverToolTip : public QObject {
public:
    // The one of the process, made on first use; it lives as long as the program.
    static HoverToolTip& Get();
    // The one made so far, else null: nothing can show before a pointer moved.
    static HoverToolTip* IfMade();

    // The pointer moved with no button held to the point of the root node's window (in the root's coordinates),
    // which is the screen point.
    void PointerMoved(UI_Node& root, const PointF& rootPoint, const QPoint& screenPoint);
    // The pointer left the windows of the nodes.
    void PointerLeft();
    // The node's text changed: a tip of the node shows the new text, or goes when it is empty; a tip owed to the
    // pointer resting on the node comes.
    void TextChanged(UI_Node& node);
    // Shows the node's tip at the node, or hides it when it is the one shown.
    void ShowAtNode(UI_Node& node, bool show);
    // The window of the shown tip, for tests that read it; null when none shows.
    const QLabel* Shown() const { return window_.Shown(); }

protected:
    // Presses, the wheel, keys and the application going inactive take the tip away.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverToolTip();
    // The node whose tip the pointer reaches now, or null.
    UI_Node* OwnerAtPointer() const;
    // The tip goes; its node gets none again until the pointer reaches another or the node's text changes.
    void Dismiss();
    void Hide();
    // Shows the node's text at the pointer, or at the node.
    void Show(UI_Node& node, bool atPointer);
    // The hover delay, or the short one while tips follow each other.
    void StartWaiting();
    void WaitedEnough();
    void NodeGone(UI_Node* node);

    // Milliseconds before a tip that follows another within the fall-asleep time.
    static constexpr int kFollowingDelay = 20;

    ToolTipWindow window_;
    QTimer wait_;
    // Since the last tip went; tips that follow within the style's fall-asleep time come at once.
    QElapsedTimer sinceHidden_;
    // Not held: a node going away clears them.
    UI_Node* hoverRoot_ = nullptr;
    UI_Node* shown_ = nullptr;
    UI_Node* dismissed_ = nullptr;
    PointF hoverPoint_;
    QPoint pointer_;
    // The shown tip came to the pointer (else to its node, by UI_DisplayToolTip).
    bool atPointer_ = false;
};

}
