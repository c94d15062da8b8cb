// A frameless label of the tool-tip kind, which takes neither focus nor the mouse, drawn in the current theme.
#include "toolkit/qelui/qt/ToolTipWindow.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace qelui::ui {

namespace {

// The pointer's arrow, from its hot spot: a tip at the pointer starts right of the tip of the arrow, below its tail.
constexpr int kArrowLeft = 2;
constexpr int kArrowHeight = 20;
constexpr int kMargin = 4;

// The label with a one-pixel border in the theme's control border colour.
class Label : public QLabel {
public:
    Label() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setTextFormat(Qt::PlainText);
        setMargin(kMargin);
        setAutoFillBackground(true);
    }

    // The theme's colours and font, which may have changed since the last tip.
    void TakeTheme()
    {
        QPalette shades = palette();
        shades.setColor(QPalette::Window, qt::ToQColor(GetColor(kColor_ControlFill)));
        shades.setColor(QPalette::WindowText, qt::ToQColor(GetColor(kColor_StaticTextNormalText)));
        setPalette(shades);
        setFont(qt::ToQFont(GetFontName(kFont_MainLarge), 0, GetFontSize(kFont_MainLarge)));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(qt::ToQColor(GetColor(kColor_ControlBorder)));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The top left corner for a window of the size below the area (above it where the screen ends), inside the screen's
// available area.
QPoint placeBeside(const QRect& avoided, const QSize& size)
{
    QScreen* screen = QGuiApplication::screenAt(avoided.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(avoided.bottomLeft(), size);
    QPoint corner(avoided.left(), avoided.bottom() + 1);
    if (corner.y() + size.height() > area.bottom() + 1)
        corner.setY(avoided.top() - size.height());
    corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return corner;
}

}

ToolTipWindow::~ToolTipWindow() { delete label_.data(); }

QRect ToolTipWindow::PointerArea(const QPoint& screenPoint)
{
    return QRect(screenPoint.x() + kArrowLeft, screenPoint.y(), 1, kArrowHeight);
}

void ToolTipWindow::Show(const std::u16string& text, const QRect& avoided)
{
    if (!label_)
        label_ = new Label;
    auto* label = static_cast<Label*>(label_.data());
    label->TakeTheme();
    label->setText(qelcore::utility::ToQString(text));
    label->resize(label->sizeHint());
    label->move(placeBeside(avoided, label->size()));
    label->show();
    label->raise();
}

void ToolTipWindow::Hide()
{
    if (label_)
        label_->hide();
}

bool ToolTipWindow::IsShown() const { return label_ && label_->isVisible(); }

const QLabel* ToolTipWindow::Shown() const { return IsShown() ? label_.data() : nullptr; }

}
