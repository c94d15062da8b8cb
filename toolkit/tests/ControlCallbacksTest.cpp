// Controls that call out while the user acts on them: a listener or callback may drop the control, its items and
// its window, and the control finishes what it was doing without touching freed memory.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;

// Left, top, width and height in the window: the control covers x from 10 to 110 and y from 10 to
// 70. The points in the cases below are window coordinates, so 20, 20 lies 10 inside its corner.
const RectF kFrame(10, 10, 100, 60);

// The stage of one case: the window holds the control at kFrame; Drop lets go of everything.
struct Stage {
    // The window and the control are counted references that Drop can let go. The widget is only
    // watched: its QPointer turns null once the widget is destroyed.
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 100);
    UI_NodeP control;
    QPointer<QWidget> widget = widgetOf(*window);
    int drops = 0;

    // Runs inside a callback of the control. It takes the control out of its parent before letting
    // go of it, so that afterwards the stage and the window no longer keep it alive. A second call
    // finds nothing to release but still counts, which lets the test tell one callback from
    // several.
    void Drop()
    {
        ++drops;
        if (control && control->UI_GetParentNode())
            control->UI_GetParentNode()->ChildRemove(control.get());
        control.reset();
        window.reset();
    }
    void Press(int x, int y) { QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
    void Release(int x, int y)
    {
        // The press before may already have destroyed the widget, and then there is nothing to
        // send the release to.
        if (widget)
            QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    void Move(int x, int y)
    {
        if (widget)
            QTest::mouseMove(widget, QPoint(x, y));
    }
    void Wheel(int x, int y, int notches)
    {
        const QPointF at(x, y);
        // Qt counts 120 for one notch of a wheel, so notches = -1 sends -120, a turn towards the
        // user. The event is built by hand and sent at once, so any callback has run when this
        // returns.
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
};

// One control and the gesture that makes it call out. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct DropCase {
    const char* name;
    // Makes the control and has one of its callbacks call drop.
    std::function<UI_NodeP(const std::function<void()>& drop)> make;
    std::function<void(Stage&)> act;
};

// GoogleTest finds this by argument lookup and uses it to show a parameter; without it a failure
// would print the raw bytes of the struct.
void PrintTo(const DropCase& dropCase, std::ostream* out) { *out << dropCase.name; }

// Takes a control fresh from new and returns it as a counted pointer, which from then on owns it.
// The callback keeps its own copy of drop.
template <typename Control>
UI_NodeP droppingOnChange(Control* control, const std::function<void()>& drop)
{
    control->NotifyWhenChanged([drop](const MessageT&) { drop(); });
    return control;
}

// The press alone may trigger the drop; Release copes with a widget that has gone.
void click(Stage& stage, int x, int y)
{
    stage.Press(x, y);
    stage.Release(x, y);
}

// Each case must make its callback drop exactly once, as the test counts the drops. The frame is
// set after make returns, so a control must not call out while it is being made.
const DropCase kCases[] = {
    {"CheckboxChange", [](auto drop) { return droppingOnChange(new UI_Checkbox, drop); },
     [](Stage& s) { click(s, 20, 20); }},
    {"RadioGroupChange",
     [](auto drop) {
         UI_NodeP group = droppingOnChange(new UI_RadioGroup, drop);
         // The button fills the first 50 by 20 of the group, which is x 10 to 60 and y 10 to 30 in
         // the window, so the click at 20, 20 lands on it.
         boost::intrusive_ptr<UI_RadioButton> radio(new UI_RadioButton);
         radio->UI_SetLocalRectF(RectF(0, 0, 50, 20));
         group->ChildPushBack(radio);
         return group;
     },
     [](Stage& s) { click(s, 20, 20); }},
    {"DisclosureChangeAtThePress",
     [](auto drop) {
         auto* triangle = new UI_DisclosureTriangleButton;
         // Moves the notification to the press, so the control is dropped with the button still
         // down and the release comes afterwards.
         triangle->SetNotificationOnMouseDown(true);
         return droppingOnChange(triangle, drop);
     },
     [](Stage& s) { click(s, 20, 20); }},
    {"PictureSupply",
     [](auto drop) {
         auto* picture = new UI_PictureButton;
         // Requests without state flags pass, so the drop waits until the mouse gives the button a
         // state. The message is cast without a check because this function receives only picture
         // requests.
         picture->SetImageSupplyFunction(std::make_shared<ImageSupplyFunction>([drop](const MessageT& message) {
             if (static_cast<const UI_PictureSupplyMessage&>(message).GetStateFlags() != 0)
                 drop();
         }));
         return UI_NodeP(picture);
     },
     [](Stage& s) { s.Move(20, 20); click(s, 20, 20); }},
    {"ButtonBarChange",
     [](auto drop) {
         auto* bar = new UI_ButtonBar;
         bar->AddTextButton(u"A", 1);
         return droppingOnChange(bar, drop);
     },
     [](Stage& s) { click(s, 20, 20); }},
    {"PopupChangeByKey",
     [](auto drop) {
         auto* popup = new UI_Popup;
         popup->AddItem(u"a");
         popup->AddItem(u"b");
         return droppingOnChange(popup, drop);
     },
     [](Stage& s) {
         // The key press is sent to the window's widget, so the popup needs the keyboard focus
         // first.
         s.control->UI_GainKeyboardFocus();
         QTest::keyClick(s.widget, Qt::Key_Down);
     }},
    {"SliderDragStep",
     [](auto drop) {
         auto* slider = new UI_Slider;
         // Dropping at a continue step, not at the begin, takes the slider away in the middle of
         // its drag, with a release still to come.
         slider->NotifyWhenChangedInteractively([drop](const MessageT& message) {
             if (static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage() == kInteractiveChange_Continue)
                 drop();
         });
         return UI_NodeP(slider);
     },
     [](Stage& s) { s.Press(30, 20); s.Move(80, 20); s.Release(80, 20); }},
    {"ScrollBarArrow",
     [](auto drop) {
         auto* bar = new UI_ScrollBar(UI_ScrollBar::kScrollX);
         // Gives the bar a range to move in, so that the click can change its value. At x = 105
         // the click is 5 inside the right end.
         bar->SetExtent({0, 100});
         return droppingOnChange(bar, drop);
     },
     [](Stage& s) { click(s, 105, 20); }},
    {"ScrollViewWheel",
     [](auto drop) {
         // The content is 500 high in a view 60 high, so the wheel has something to scroll.
         boost::intrusive_ptr<UI_SubView> content(new UI_SubView);
         content->UI_SetLocalRectF(RectF(0, 0, 50, 500));
         auto* view = new UI_ScrollView(UI_ScrollView::kScrollBarsWhenNeeded, content);
         view->UI_SetLocalRectF(kFrame);
         return droppingOnChange(view, drop);
     },
     [](Stage& s) { s.Wheel(30, 30, -1); }},
    {"ListBoxItemSelectedClearsAndDrops",
     [](auto drop) {
         auto* list = new UI_ListBox;
         list->AppendItem(u"a");
         list->AppendItem(u"b");
         // Harsher than a plain drop: the items go first, among them the one whose click is still
         // being handled, and then the list itself. The list is captured as a raw pointer, so it
         // must be used before drop.
         list->SetItemSelectedCallback(std::make_shared<UI_ListBox::ItemSelectedFunction>([list, drop](uint32_t) {
             list->ClearItems();
             drop();
         }));
         return UI_NodeP(list);
     },
     [](Stage& s) { click(s, 20, 30); }},
    {"ListBoxCheckbox",
     [](auto drop) {
         auto* list = new UI_ListBox(false, true);
         list->AppendItem(u"a");
         // The callback hangs on the item and not on the list, so the drop comes from within a
         // part of the control.
         list->GetItem(0)->SetRequestCheckboxNotify(
             std::make_shared<UI_ListBoxItem::CheckboxNotifyFunction>([drop](int32_t) { drop(); }));
         return UI_NodeP(list);
     },
     [](Stage& s) { click(s, 15, 15); }},
    {"TabWellAction",
     [](auto drop) {
         auto* well = new UI_TabWell(std::make_shared<UI_TabWell::TabItemActionFunction>(
             [drop](int32_t, int32_t, const qelcore::geom::Rect32*) { drop(); }));
         well->AddTab(0, u"A", true, false, false, true);
         return UI_NodeP(well);
     },
     [](Stage& s) { click(s, 20, 20); }},
    {"SectionOpened",
     [](auto drop) {
         auto* section = new UI_SectionView(u"S");
         section->AddOpenedStateChangedCallback(
             std::make_shared<UI_SectionView::OpenedStateChangedFunction>([drop](UI_SectionView*) { drop(); }));
         return UI_NodeP(section);
     },
     [](Stage& s) { click(s, 20, 15); }},
    {"SplitterValidation",
     [](auto drop) {
         auto* splitter = new UI_SplitterView(0, 0.5f, 6);
         splitter->SetSplitValidationFunction(
             std::make_shared<UI_SplitterView::SplitValidationFunction>([drop](float proposed) {
                 // This callback returns a value, so the splitter gets an answer after it has been
                 // dropped. The press at x = 60 is on the divider: 10 + 0.5 * 100.
                 drop();
                 return proposed;
             }));
         return UI_NodeP(splitter);
     },
     [](Stage& s) { s.Press(60, 30); s.Move(40, 30); s.Release(40, 30); }},
    {"HotNumberScrub",
     [](auto drop) { return droppingOnChange(new UI_HotTextNumber, drop); },
     [](Stage& s) { s.Press(20, 20); s.Move(40, 20); s.Release(40, 20); }},
    {"HotTextButtonClick", [](auto drop) { return droppingOnChange(new UI_HotTextButton, drop); },
     [](Stage& s) { click(s, 20, 20); }},
};

class DroppedFromACallback : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFromACallback, FinishesCleanly)
{
    Stage stage;
    // The control calls back into this stage by reference, so the stage must outlive the gesture.
    stage.control = GetParam().make([&stage] { stage.Drop(); });
    stage.control->UI_SetLocalRectF(kFrame);
    stage.window->ChildPushBack(stage.control);
    GetParam().act(stage);
    // Zero would mean that the gesture never reached the callback and the case proved nothing;
    // two, that the control went on calling out after the drop.
    EXPECT_EQ(stage.drops, 1);
    // A drag whose window went before its release ends with the next event; here, before the stage goes.
    qelui::ui::UI_NodeManager::Get()->EndInputCapture(true);
    // Qt puts off deletions asked for with deleteLater. Running them now makes the widgets go
    // within this case and not in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ControlDrag, ADragWhoseWindowWentIsCancelledByTheNextEvent)
{
    Stage stage;
    // This reference keeps the slider alive after its window has gone, so its value can still be
    // read.
    boost::intrusive_ptr<UI_Slider> slider(new UI_Slider);
    slider->UI_SetLocalRectF(kFrame);
    stage.window->ChildPushBack(slider);
    std::vector<int> steps;
    slider->NotifyWhenChangedInteractively([&steps](const MessageT& message) {
        steps.push_back(static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage());
    });
    stage.Press(15, 20);
    stage.Move(100, 20);
    stage.window->ChildRemove(slider.get());
    stage.window.reset();
    // The value still stands, as no event has come since the window went. The pointer moved from
    // 15 to 100, 85 in all, over a track of 90: the frame's 100 less 10.
    EXPECT_DOUBLE_EQ(slider->GetValue(), 85.0 / 90);

    // The next press, in another window, reaches its node; the drag ended with a cancel that put the value back.
    boost::intrusive_ptr<OS_Window> other = shownWindow(100, 100);
    boost::intrusive_ptr<UI_Checkbox> box(new UI_Checkbox);
    box->UI_SetLocalRectF(RectF(0, 0, 50, 20));
    other->ChildPushBack(box);
    // The qualified name picks the click that takes a window; the one in this file takes a Stage.
    toolkit_tests::click(*other, 10, 10);
    EXPECT_EQ(box->GetValue(), 1);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0);
    // One move gives one continue step. The cancel comes last and only once, and no end is
    // reported.
    EXPECT_EQ(steps, (std::vector<int>{kInteractiveChange_Begin, kInteractiveChange_Continue, kInteractiveChange_Cancel}));
}

// Names each test after its case, so a failure shows the control and not just an index.
INSTANTIATE_TEST_SUITE_P(Toolkit, DroppedFromACallback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DropCase>& param) { return param.param.name; });

}
}
