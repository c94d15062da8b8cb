// The QWidget of a window: paints the nodes with QPainter and turns Qt's input into the toolkit's events.
#pragma once

#include <QWidget>

#include "toolkit/qelui/ui/Events.h"
#include "toolkit/qelui/ui/UI_Node.h"

namespace qelui::ui {

class OS_Window;

class HostWidget : public QWidget {
public:
    HostWidget(OS_Window* window, Qt::WindowFlags flags);
    // The window is going away: the widget no longer reaches it.
    void Forget() { window_ = nullptr; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override { return false; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void DeliverMouse(QMouseEvent* event, int action, int clickCount);
    // Routes the event from the widget's point, with the cursor query after a move.
    void Route(MouseEvent& mouse, const QPointF& at);
    void DeliverKey(QKeyEvent* event, bool down);
    bool Reachable() const;
    // Tells the node under the drag (and the one it left) of it; the effect accepted.
    void TrackDrop(QDropEvent* event, int phase);

    OS_Window* window_;
    UI_NodeP dropTarget_;
};

}
