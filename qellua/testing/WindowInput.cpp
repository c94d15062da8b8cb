// Mouse, wheel and key events in Qt's terms, delivered to the widget of the node's window.
#include "qellua/testing/WindowInput.h"

#include "toolkit/qelui/ui/OS_Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace qellua::testing {

namespace {

using qelui::ui::OS_Window;
using qelui::ui::PointF;
using qelui::ui::UI_Node;

// The flags combine, so Shift with Command gives ShiftModifier | ControlModifier. Command becomes
// ControlModifier, which is what Qt reports for the Command key on macOS. Other bits are dropped.
Qt::KeyboardModifiers ToQtModifiers(uint8_t modifiers)
{
    Qt::KeyboardModifiers result = Qt::NoModifier;
    if (modifiers & qelui::ui::kModKey_Shift)
        result |= Qt::ShiftModifier;
    if (modifiers & qelui::ui::kModKey_Alt)
        result |= Qt::AltModifier;
    if (modifiers & qelui::ui::kModKey_Command)
        result |= Qt::ControlModifier;
    return result;
}

// Any number other than the right and middle buttons' counts as the left one; no number is
// refused.
Qt::MouseButton ToQtButton(int32_t button)
{
    switch (button) {
    case qelui::ui::kMouseButton_Right:
        return Qt::RightButton;
    case qelui::ui::kMouseButton_Middle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

// The node's window widget and the point in the window's coordinates.
QWidget* WindowPoint(UI_Node& node, const PointF& local, QPointF& at)
{
    OS_Window* window = node.UI_GetWindow();
    if (!window)
        return nullptr;
    // Goes through global coordinates, the space the node and its window share. SendMouse and
    // SendWheel turn a null result into false and send nothing.
    const PointF inWindow = window->UI_GlobalToLocalF(node.UI_LocalToGlobalF(local));
    at = QPointF(inWindow.x, inWindow.y);
    return static_cast<QWidget*>(window->GetPlatformWindow(true));
}

// The buttons held down by the presses sent so far, and the widget that took the first of them: as for a user, it
// gets the moves and the releases until no button is held.
Qt::MouseButtons heldButtons = Qt::NoButton;
// A QPointer becomes null when its widget is destroyed, so after a press that deletes its own
// target WidgetAt goes back to hit testing.
QPointer<QWidget> pressedWidget;

// The widget a user's pointer at the window's point reaches: the deepest shown child there (a native field, the
// editing component), else the window's own.
QWidget* WidgetAt(QWidget& window, const QPointF& at)
{
    // The press keeps the pointer only within this window; input for a node in another window is
    // hit tested there, even with a button held.
    if (heldButtons != Qt::NoButton && pressedWidget && window.isAncestorOf(pressedWidget))
        return pressedWidget;
    QWidget* child = window.childAt(at.toPoint());
    return child ? child : &window;
}

// The window's point in the widget's coordinates.
QPointF PointIn(const QWidget& widget, const QWidget& window, const QPointF& at)
{
    return &widget == &window ? at : QPointF(widget.mapFrom(&window, at));
}

// Each mouse event passes through here, which keeps heldButtons and pressedWidget true for the
// next one. Both outlive the call, so a script that presses and never releases leaves the button
// held for later events.
void Send(QWidget& window, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers)
{
    // Chosen before heldButtons changes: a release that lets go of the last button must still find
    // the widget that took the press.
    QWidget* widget = WidgetAt(window, at);
    const QPointF local = PointIn(*widget, window, at);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // A second button does not move the target. Press left, then right: both go to the first
        // widget, with Left | Right held; releasing left leaves Right, and the right release still
        // goes there.
        if (heldButtons == Qt::NoButton)
            pressedWidget = widget;
        heldButtons |= button;
    } else if (type == QEvent::MouseButtonRelease) {
        heldButtons &= ~Qt::MouseButtons(button);
    }
    // heldButtons is already updated, as Qt expects: a press lists its own button among the
    // buttons held, a release does not. The global position is worked out from the window, since
    // at is in its coordinates.
    QMouseEvent event(type, local, window.mapToGlobal(at), button, heldButtons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Names are compared exactly, case included, by KeyOf, after single characters and the F keys have
// been tried.
const std::pair<const char*, int> keyNames[] = {
    {"Space", Qt::Key_Space}, {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return},
    {"Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape}, {"PrintScreen", Qt::Key_Print},
    {"ScrollLock", Qt::Key_ScrollLock}, {"Pause", Qt::Key_Pause}, {"Insert", Qt::Key_Insert},
    {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"PageUp", Qt::Key_PageUp},
    {"PageDown", Qt::Key_PageDown}, {"Help", Qt::Key_Help}, {"Clear", Qt::Key_Clear}, {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"NumLock", Qt::Key_NumLock},
    {"Command", Qt::Key_Meta}, {"Alt", Qt::Key_Alt}, {"Control", Qt::Key_Control}, {"Shift", Qt::Key_Shift},
    {"CapsLock", Qt::Key_CapsLock}, {"ContextMenu", Qt::Key_Menu},
};

// The Qt key and its text; key 0 for an unknown name.
std::pair<int, QString> KeyOf(const std::string& name)
{
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Tested first, so "F" alone is the letter and not the start of a function key.
    if (text.size() == 1) {
        const QChar c = text.at(0);
        // Qt's letter keys have the code of the capital: "a" gives key 65 (Qt::Key_A) with the
        // text "a" kept as typed. Other characters use their own code.
        const int key = c.isLetter() ? QChar(c.toUpper()).unicode() : c.unicode();
        return {key, text};
    }
    // "F5" gives Key_F1 + 4, which is Key_F5. "F25" or "Foo" fails the test and falls through to
    // the names, where it finds nothing.
    if (text.size() > 1 && text.at(0) == u'F') {
        bool ok = false;
        const int number = text.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 24)
            return {Qt::Key_F1 + number - 1, QString()};
    }
    for (const auto& [keyName, key] : keyNames) {
        // Space, Return, Tab and Escape carry the character they type; the other names, Enter and
        // Backspace among them, go with empty text.
        if (name == keyName)
            return {key, key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_Return ? QStringLiteral("\r")
                         : key == Qt::Key_Tab ? QStringLiteral("\t") : key == Qt::Key_Escape ? QStringLiteral("\x1b")
                         : QString()};
    }
    return {0, QString()};
}

void SendKeyEvents(QWidget& widget, int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

}

// Press, Release and Move send one event each, so a script can build a drag from several calls;
// Click and DoubleClick leave the switch by break and share the release at the end.
bool SendMouse(UI_Node& node, const PointF& local, MouseGesture gesture, uint8_t modifiers, int32_t button)
{
    QPointF at;
    QWidget* widget = WindowPoint(node, local, at);
    if (!widget)
        return false;
    const Qt::KeyboardModifiers keys = ToQtModifiers(modifiers);
    const Qt::MouseButton qtButton = ToQtButton(button);
    switch (gesture) {
    case MouseGesture::Move:
        // A move has no button of its own; the buttons held by earlier presses are added in Send,
        // which makes it a drag.
        Send(*widget, QEvent::MouseMove, at, Qt::NoButton, keys);
        return true;
    case MouseGesture::Release:
        Send(*widget, QEvent::MouseButtonRelease, at, qtButton, keys);
        return true;
    case MouseGesture::Press:
        Send(*widget, QEvent::MouseButtonPress, at, qtButton, keys);
        return true;
    case MouseGesture::DoubleClick:
        // With the release after the switch this makes the four events Qt gives for a real double
        // click: press, release, double click, release.
        Send(*widget, QEvent::MouseButtonPress, at, qtButton, keys);
        Send(*widget, QEvent::MouseButtonRelease, at, qtButton, keys);
        Send(*widget, QEvent::MouseButtonDblClick, at, qtButton, keys);
        break;
    case MouseGesture::Click:
        Send(*widget, QEvent::MouseButtonPress, at, qtButton, keys);
        break;
    }
    Send(*widget, QEvent::MouseButtonRelease, at, qtButton, keys);
    return true;
}

bool SendWheel(UI_Node& node, const PointF& local, int32_t delta, uint8_t modifiers)
{
    QPointF at;
    QWidget* widget = WindowPoint(node, local, at);
    if (!widget)
        return false;
    // Qt counts 120 to a notch, so a delta of 3 gives 360. The product is formed in 64 bits and
    // clamped to 1048576 either way, so even the largest int32_t cannot overflow the int.
    const QPoint angle(0, static_cast<int>(std::clamp<int64_t>(int64_t{delta} * 120, -(1 << 20), 1 << 20)));
    // The same choice as for the mouse, so while a button is held the wheel too goes to the widget
    // that took the press.
    QWidget* target = WidgetAt(*widget, at);
    QWheelEvent event(PointIn(*target, *widget, at), widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      ToQtModifiers(modifiers), Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return true;
}

bool SendKey(QWidget& widget, const std::string& name, uint8_t modifiers)
{
    const auto [key, text] = KeyOf(name);
    // An unknown or empty name ends here before any event is sent.
    if (key == 0)
        return false;
    SendKeyEvents(widget, key, text, ToQtModifiers(modifiers));
    return true;
}

void SendText(QWidget& widget, const std::string& text)
{
    const QString characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QChar c : characters) {
        const int key = c.isLetter() ? QChar(c.toUpper()).unicode() : c.unicode();
        // Only a capital letter brings Shift: "A" goes as key 65 with Shift, "a" as key 65
        // without, and "!" as its own code with no modifier.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        SendKeyEvents(widget, key, QString(c), modifiers);
    }
}

}
