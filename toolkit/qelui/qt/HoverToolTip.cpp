// Hover tooltips: the pointer's node and the tip's owner, the wait before a tip, and what takes a tip away.
#include "toolkit/qelui/qt/HoverToolTip.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace qelui::ui {

namespace {

// Decides when a tooltip appears, for which node and where. Pointer moves record the root and the
// points, and a single-shot timer leads to WaitedEnough(), which looks up the owner afresh and
// calls Show(). A shown tip goes through Hide(), which also starts the clock that shortens the
// next wait. The node pointers are plain ones, so NodeGone() must clear them before a destroyed
// node can be used.
HoverToolTip*& instance()
{
    static HoverToolTip* made = nullptr;
    return made;
}

int styleDelay(QStyle::StyleHint hint, int fallback)
{
    QStyle* style = QApplication::style();
    return style ? style->styleHint(hint) : fallback;
}

// The node's frame on the screen, through its window's widget; empty when the node shows in no window.
QRect screenRectOf(UI_Node& node)
{
    OS_Window* window = node.UI_GetWindow();
    auto* widget = window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr;
    if (!widget || !widget->isVisible())
        return {};
    // Goes from the node to global coordinates, then to the window's, which are the widget's own
    // and can be mapped to the screen.
    const RectF rect = window->UI_GlobalToLocalF(node.UI_LocalToGlobalF(node.UI_GetLocalRectF()));
    // The corner is rounded down and the size up: a left edge of 10.4 becomes 10, a width of 20.2
    // becomes 21.
    const QPoint corner = widget->mapToGlobal(QPoint(qelcore::geom::ClampToPixels(std::floor(rect.left)),
                                                     qelcore::geom::ClampToPixels(std::floor(rect.top))));
    return QRect(corner, QSize(qelcore::geom::ClampToPixels(std::ceil(rect.width)),
                               qelcore::geom::ClampToPixels(std::ceil(rect.height))));
}

}

HoverToolTip& HoverToolTip::Get()
{
    HoverToolTip*& made = instance();
    if (!made)
        made = new HoverToolTip;  // lives as long as the program
    return *made;
}

HoverToolTip* HoverToolTip::IfMade() { return instance(); }

HoverToolTip::HoverToolTip()
{
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] { UI_NodeManager::Get()->Guard([this] { WaitedEnough(); }); });
    // The object is never deleted, so the captured pointer stays valid for as long as the hook can
    // be called.
    UI_NodeManager::Get()->AddNodeDestroyedHook([this](UI_Node* node) { NodeGone(node); });
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

UI_Node* HoverToolTip::OwnerAtPointer() const
{
    return hoverRoot_ ? hoverRoot_->UI_FindToolTipOwnerAt(hoverPoint_) : nullptr;
}

void HoverToolTip::PointerMoved(UI_Node& root, const PointF& rootPoint, const QPoint& screenPoint)
{
    // Recorded before any early return, because TextChanged() and the timer look up the owner from
    // these values later.
    hoverRoot_ = &root;
    hoverPoint_ = rootPoint;
    pointer_ = screenPoint;
    UI_Node* owner = OwnerAtPointer();
    // Having no owner ends the dismissal as well, so leaving the node and coming back brings its
    // tip again.
    if (dismissed_) {
        if (owner == dismissed_)
            return;
        dismissed_ = nullptr;
    }
    if (shown_ && shown_ == owner)
        return;
    Hide();
    // Each move over an owner without a shown tip restarts the timer, so the tip comes only once
    // the pointer rests.
    if (owner)
        StartWaiting();
    else
        wait_.stop();
}

void HoverToolTip::PointerLeft()
{
    Hide();
    wait_.stop();
    hoverRoot_ = dismissed_ = nullptr;
}

void HoverToolTip::TextChanged(UI_Node& node)
{
    // A new text is a new tip.
    if (dismissed_ == &node)
        dismissed_ = nullptr;
    if (shown_ == &node) {
        if (node.UI_GetToolTip().empty())
            Hide();
        else
            Show(node, atPointer_);
        return;
    }
    if (!hoverRoot_ || dismissed_)
        return;
    UI_Node* owner = OwnerAtPointer();
    if (shown_ && shown_ != owner)
        Hide();
    // A wait already running is left alone; otherwise a text that changes often would keep pushing
    // its own tip back.
    if (!shown_ && owner == &node && !wait_.isActive())
        StartWaiting();
}

void HoverToolTip::ShowAtNode(UI_Node& node, bool show)
{
    if (!show) {
        if (shown_ == &node)
            Hide();
        return;
    }
    // A wait still running would later replace this tip with that of the node under the pointer.
    wait_.stop();
    Show(node, false);
}

bool HoverToolTip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Modifiers and locks alone leave it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Relies on Qt numbering the keys from Shift to ScrollLock consecutively.
        if (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock)
            break;
        [[fallthrough]];
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // An application filter may see one press several times, as it goes from object to object.
        // After the first, nothing is shown or waiting, so the repeats do nothing.
        if (shown_ || wait_.isActive())
            Dismiss();
        break;
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            PointerLeft();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HoverToolTip::Dismiss()
{
    // Read before Hide() clears shown_. During a wait, the node that was about to get its tip is
    // the one dismissed.
    dismissed_ = shown_ ? shown_ : OwnerAtPointer();
    Hide();
    wait_.stop();
}

void HoverToolTip::Hide()
{
    if (!shown_)
        return;
    window_.Hide();
    shown_ = nullptr;
    // Reached only when a tip was showing, so repeated calls do not extend the time in which the
    // next tip comes quickly.
    sinceHidden_.start();
}

void HoverToolTip::StartWaiting()
{
    // The clock is invalid until a first tip has gone. With a fall-asleep time of 2000, a tip
    // hidden 500 ms ago gives a wait of 20 ms, one hidden 3000 ms ago the full wake-up delay.
    const bool awake = sinceHidden_.isValid() && sinceHidden_.elapsed() < styleDelay(QStyle::SH_ToolTip_FallAsleepDelay, 2000);
    wait_.start(awake ? kFollowingDelay : styleDelay(QStyle::SH_ToolTip_WakeUpDelay, 700));
}

void HoverToolTip::WaitedEnough()
{
    // Asked again because the nodes may have changed while the timer ran, even with the pointer at
    // rest.
    UI_Node* owner = dismissed_ ? nullptr : OwnerAtPointer();
    OS_Window* window = owner ? owner->UI_GetWindow() : nullptr;
    if (window && owner->UI_IsVisible() && UI_NodeManager::Get()->AcceptsInput(window))
        Show(*owner, true);
}

void HoverToolTip::Show(UI_Node& node, bool atPointer)
{
    QRect area = atPointer ? ToolTipWindow::PointerArea(pointer_) : screenRectOf(node);
    if (area.isEmpty() || node.UI_GetToolTip().empty())
        return;
    // A tip at its node that may cover the node starts at the node's top left corner.
    if (!atPointer && !node.UI_GetToolTipAvoidsBounds())
        area = QRect(area.topLeft(), QSize(area.width(), 0));
    window_.Show(node.UI_GetToolTip(), area);
    shown_ = &node;
    atPointer_ = atPointer;
}

void HoverToolTip::NodeGone(UI_Node* node)
{
    // Only addresses are compared; nothing here calls into the node that is going away.
    if (node == shown_)
        Hide();
    if (node == hoverRoot_) {
        hoverRoot_ = nullptr;
        wait_.stop();
    }
    if (node == dismissed_)
        dismissed_ = nullptr;
}

}
