// 200 painted controls of ten kinds against 200 stock Qt widgets of the same kinds in one window: building (with
// heap bytes per control), showing with the first paint, and repainting after every value changed.
#include "bench/support/QtScenes.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>

#include <vector>

namespace {

using namespace qelui::controls;
using qelui::ui::RectF;

// Fills one window with painted controls and another with the Qt widgets of the same kinds, then
// registers both as scenes for the shared benchmark support. An element's index decides everything
// about it: its remainder by kKinds picks the kind, and cell picks the place. A kind is a bare
// number, so makeControl, changeControl, makeWidget and changeWidget must agree on what each
// number means. The change functions take a flag that chooses between two fixed values, and the
// scene then repaints its window.
constexpr int kControls = 200;
constexpr int kKinds = 10;
constexpr int kColumns = 10;
constexpr int kWidth = 110;
constexpr int kHeight = 40;

RectF cell(int i)
{
    // Cells are 110 by 40 pixels, with 6 left free on the right and at the bottom. Index 57 lands
    // in column 7 of row 5, at x 770 and y 200. As there are as many columns as kinds, each column
    // holds a single kind.
    return RectF(static_cast<float>(i % kColumns * kWidth), static_cast<float>(i / kColumns * kHeight), kWidth - 6,
                 kHeight - 6);
}

const std::u16string kItems[] = {u"first", u"second", u"third"};

// The pointer made in each case is handed straight to the returned UI_NodeP. A new kind needs its
// number here and in the other three switches, and a higher kKinds.
qelui::ui::UI_NodeP makeControl(int kind)
{
    switch (kind) {
    case 0: {
        auto* box = new UI_Checkbox;
        box->SetLabelText(u"Check");
        return box;
    }
    case 1: {
        auto* radio = new UI_RadioButton;
        radio->SetLabelText(u"Radio");
        return radio;
    }
    case 2: {
        auto* popup = new UI_Popup;
        for (const std::u16string& item : kItems)
            popup->AddItem(item);
        return popup;
    }
    case 3: return new UI_Slider;
    case 4: {
        auto* bar = new UI_ScrollBar(UI_ScrollBar::kScrollX);
        // The extent has to hold both value ranges that changeControl sets, 10 to 30 and 60 to 80.
        bar->SetExtent({0, 100});
        return bar;
    }
    case 5: return new UI_ProgressBar;
    case 6: {
        auto* text = new UI_StaticText;
        text->SetValue(u"Static text");
        return text;
    }
    case 7: {
        auto* button = new UI_TextButton;
        button->SetLabelText(u"Button");
        return button;
    }
    case 8: {
        auto* list = new UI_ListBox;
        for (const std::u16string& item : kItems)
            list->AppendItem(item);
        return list;
    }
    default: {
        auto* well = new UI_TabWell(nullptr);
        // The loop counter serves as the tab's first argument, giving 0, 1 and 2; changeControl
        // later brings 1 or 2 to the front.
        for (int i = 0; i < 3; ++i)
            well->AddTab(i, u"Tab", false, false, false, false);
        return well;
    }
    }
}

// Gives the control its other value.
void changeControl(qelui::ui::UI_Node& node, int kind, bool flip)
{
    // The casts below are unchecked and rely on node having been made by makeControl with the same
    // kind; another kind would be undefined behaviour.
    const int32_t one = flip ? 1 : 0;
    switch (kind) {
    // Check box, radio button and text button are all reached through their common base,
    // UI_Button.
    case 0: case 1: case 7: static_cast<UI_Button&>(node).SetValue(one); break;
    // Adding 1 turns the flag into 1 or 2, both within the three items.
    case 2: static_cast<UI_Popup&>(node).SetValue(one + 1); break;
    case 3: static_cast<UI_Slider&>(node).SetValue(flip ? 0.75 : 0.25); break;
    case 4: static_cast<UI_ScrollBar&>(node).SetValue({flip ? 60.0f : 10.0f, flip ? 80.0f : 30.0f}); break;
    case 5: static_cast<UI_ProgressBar&>(node).SetProgress(flip ? 70 : 30, 100); break;
    // With the flag off this is the text the control was built with, so a first call with false
    // sets an equal text.
    case 6: static_cast<UI_StaticText&>(node).SetValue(flip ? u"Changed text" : u"Static text"); break;
    case 8: static_cast<UI_ListBox&>(node).SelectItem(static_cast<size_t>(one + 1), true, false); break;
    default: static_cast<UI_TabWell&>(node).SetFrontmost(one + 1); break;
    }
}

// The window and the vector both hold references to the controls. Building, showing and changing
// are separate steps, so each can be timed alone.
struct NodeControls {
    static constexpr int kElements = kControls;
    static constexpr const char* kCounterName = "heap_bytes_per_control";
    boost::intrusive_ptr<qelui::ui::OS_Window> window{new qelui::ui::OS_Window};
    std::vector<qelui::ui::UI_NodeP> controls;

    NodeControls()
    {
        window->UI_SetLocalRectF(RectF(0, 0, kColumns * kWidth, kControls / kColumns * kHeight));
        controls.reserve(kControls);
        for (int i = 0; i < kControls; ++i) {
            // The remainder here and the one in Change must be the same expression, since it is
            // all that tells changeControl which type to cast to.
            controls.push_back(makeControl(i % kKinds));
            controls.back()->UI_SetLocalRectF(cell(i));
            window->ChildPushBack(controls.back());
        }
    }
    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
    void Show()
    {
        window->UI_Show(true);
        bench::PaintWindow(widget());
    }
    void Change(bool flip)
    {
        for (int i = 0; i < kControls; ++i)
            changeControl(*controls[static_cast<size_t>(i)], i % kKinds, flip);
        bench::PaintWindow(widget());
    }
};

// Every widget gets the window as parent, which deletes it; the caller must not.
QWidget* makeWidget(int kind, QWidget* parent)
{
    const QStringList items = {"first", "second", "third"};
    switch (kind) {
    case 0: return new QCheckBox("Check", parent);
    case 1: return new QRadioButton("Radio", parent);
    case 2: {
        auto* combo = new QComboBox(parent);
        combo->addItems(items);
        return combo;
    }
    case 3: return new QSlider(Qt::Horizontal, parent);
    case 4: return new QScrollBar(Qt::Horizontal, parent);
    case 5: return new QProgressBar(parent);
    case 6: return new QLabel("Static text", parent);
    case 7: {
        auto* button = new QPushButton("Button", parent);
        // A push button is not checkable by default, and setChecked would then have no effect on
        // it.
        button->setCheckable(true);
        return button;
    }
    case 8: {
        auto* list = new QListWidget(parent);
        list->addItems(items);
        return list;
    }
    default: {
        auto* tabs = new QTabBar(parent);
        for (int i = 0; i < 3; ++i)
            tabs->addTab("Tab");
        return tabs;
    }
    }
}

// Mirrors changeControl kind by kind, with the same unchecked casts, here on widgets from
// makeWidget.
void changeWidget(QWidget& widget, int kind, bool flip)
{
    const int one = flip ? 1 : 0;
    switch (kind) {
    case 0: case 1: case 7: static_cast<QAbstractButton&>(widget).setChecked(flip); break;
    // Qt counts from 0, so the indexes 1 and 2 are the second and third item. A combo box starts
    // on 0 once it has items, so even the first call selects something else.
    case 2: static_cast<QComboBox&>(widget).setCurrentIndex(one + 1); break;
    // Slider and scroll bar share QAbstractSlider and keep its default range of 0 to 99. Both
    // values lie inside it; one outside would be clamped.
    case 3: case 4: static_cast<QAbstractSlider&>(widget).setValue(flip ? 75 : 25); break;
    // The default range of a progress bar is 0 to 100, which matches the total of 100 passed to
    // SetProgress.
    case 5: static_cast<QProgressBar&>(widget).setValue(flip ? 70 : 30); break;
    case 6: static_cast<QLabel&>(widget).setText(flip ? "Changed text" : "Static text"); break;
    case 8: static_cast<QListWidget&>(widget).setCurrentRow(one + 1); break;
    default: static_cast<QTabBar&>(widget).setCurrentIndex(one + 1); break;
    }
}

struct WidgetControls {
    static constexpr int kElements = kControls;
    static constexpr const char* kCounterName = "heap_bytes_per_control";
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Plain pointers for reaching the widgets, which belong to the window.
    std::vector<QWidget*> widgets;

    WidgetControls()
    {
        window->resize(kColumns * kWidth, kControls / kColumns * kHeight);
        widgets.reserve(kControls);
        for (int i = 0; i < kControls; ++i) {
            widgets.push_back(makeWidget(i % kKinds, window.get()));
            const RectF r = cell(i);
            // Cell coordinates are whole numbers, so the casts lose nothing and both scenes get
            // the same rectangles.
            widgets.back()->setGeometry(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width),
                                        static_cast<int>(r.height));
        }
    }
    void Show()
    {
        window->show();
        bench::PaintWindow(*window);
    }
    void Change(bool flip)
    {
        for (int i = 0; i < kControls; ++i)
            changeWidget(*widgets[static_cast<size_t>(i)], i % kKinds, flip);
        bench::PaintWindow(*window);
    }
};

// Both scenes are registered with equal arguments, before main runs.
const bool registered = bench::RegisterScene<NodeControls>("NodeControls", "RepaintAfterChangingAll", 10, 10, 20) &&
                        bench::RegisterScene<WidgetControls>("WidgetControls", "RepaintAfterChangingAll", 10, 10, 20);

}
