// The parts of controls that callers reach by index or name: list items and their checkboxes, tabs and their
// buttons, popup items, radio groups, sections, scroll views, pictures and multi-line text.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Theme.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;

// Exercises the pieces of compound controls that callers address by index, name or text, and what
// the controls do when such a piece does not exist. The tests build a control, often inside a
// shown window, change it through its setters or through simulated mouse and key events, and
// compare its state, its painted pixels or the calls its callbacks recorded. Many checks build on
// the state left by the lines before them, so the order within a test matters. The theme test also
// changes state shared by the whole process and puts it back at its end.
TEST(ListBox, ItemsByIndexCheckboxesAndDividers)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 200);
    boost::intrusive_ptr<UI_ListBox> list(new UI_ListBox(true, true));
    list->UI_SetLocalRectF(RectF(0, 0, 100, 100));
    window->ChildPushBack(list);
    list->AppendItem(u"b");
    // The returned pair tells whether the item went in and where it landed. Index 99 lies past the
    // end, so "c" is appended and reported at 2.
    EXPECT_EQ(list->InsertItem(0, u"a"), (std::pair<bool, size_t>(true, 0)));
    EXPECT_EQ(list->InsertItem(99, u"c"), (std::pair<bool, size_t>(true, 2)));
    EXPECT_EQ(list->GetItem(0)->GetItemLabel()->GetValue(), u"a");
    EXPECT_EQ(list->GetItem(3), nullptr);
    // Converted to size_t, -1 is the largest index there is; it must be treated as missing and not
    // wrap round to an item.
    EXPECT_EQ(list->GetItem(static_cast<size_t>(-1)), nullptr);

    list->SelectItem(2, true, false);
    // Selecting 0 with these arguments adds to the selection and does not replace it. The indices
    // come back ascending although 2 was chosen first, and index 7, which has no item, changes
    // nothing.
    list->SelectItem(0, false, false);
    list->SelectItem(7, false, false);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(list->GetItem(2)->IsSelected());

    // The values given besides 0 and 1 become 2, the mixed state. The last pair leaves the box
    // mixed, and the clicks below start from there: mixed to 1, then 1 to 0.
    for (const auto& [given, kept] : {std::pair<int32_t, int32_t>{1, 1}, {0, 0}, {-3, 2}, {7, 2}}) {
        list->SetCheckboxState(1, given);
        EXPECT_EQ(list->GetCheckboxState(1), kept) << given;
    }
    EXPECT_EQ(list->GetCheckboxState(9), 0);
    // A click in the checkbox column toggles the box (mixed becomes checked) and tells the item's function.
    std::vector<int32_t> told;
    list->GetItem(1)->SetRequestCheckboxNotify(
        std::make_shared<UI_ListBoxItem::CheckboxNotifyFunction>([&told](int32_t value) { told.push_back(value); }));
    // Rows are 18 pixels high, so y = 27 falls in the second one (18 to 36), and x = 8 lies in the
    // checkbox column.
    click(*window, 8, 27);
    click(*window, 8, 27);
    EXPECT_EQ(told, (std::vector<int32_t>{1, 0}));
    // Clicks on the checkbox leave the selection as it was.
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<size_t>{0, 2}));

    list->SetDisplaysDivider(true);
    EXPECT_TRUE(list->GetDisplaysDivider());
    EXPECT_FALSE(UI_ListBox(false, false, false, true).GetDisplaysDivider());
    list->SetSelectionColor(0xFF8000);
    // The colour is packed as 0xRRGGBB; its green byte 0x80 is 128, and the list keeps channels as
    // fractions of 255.
    EXPECT_FLOAT_EQ(list->GetSelectionColor()->green, 128.0f / 255);
    EXPECT_FALSE(grab(*window).isNull());
    // Below the last item the list shows its own background colour once given one, the style's base before.
    const QColor given(20, 40, 60);
    // Three rows of 18 pixels end at y = 54, so the pixel at y = 90 shows background and no item.
    EXPECT_NE(grab(*window).pixelColor(50, 90), given);
    list->SetBackgroundColor({20 / 255.0f, 40 / 255.0f, 60 / 255.0f, 1});
    EXPECT_EQ(grab(*window).pixelColor(50, 90), given);
    list->ClearItems();
    EXPECT_EQ(list->CountItems(), 0u);
    EXPECT_TRUE(list->GetSelectedItems().empty());
}

// One recorded call of the tab well's action function, in a form that can be compared with an
// expected call.
struct TabAction {
    int32_t action;
    int32_t index;
    // Empty when the call came with a null rectangle, so "no rectangle" differs from a rectangle
    // of zeros.
    std::optional<qelcore::geom::Rect32> rect;
    bool operator==(const TabAction& other) const
    {
        return action == other.action && index == other.index && rect == other.rect;
    }
};

TEST(TabWell, TabsButtonsAndTheFrontTab)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(300, 100);
    std::vector<TabAction> actions;
    boost::intrusive_ptr<UI_TabWell> well(new UI_TabWell(std::make_shared<UI_TabWell::TabItemActionFunction>(
        [&actions](int32_t action, int32_t index, const qelcore::geom::Rect32* rect) {
            // The rectangle is copied during the call, so the record does not depend on how long
            // the pointer stays valid.
            actions.push_back({action, index, rect ? std::optional<qelcore::geom::Rect32>(*rect) : std::nullopt});
        })));
    well->UI_SetLocalRectF(RectF(0, 0, 300, 60));
    window->ChildPushBack(well);
    well->AddTab(0, u"B", true, false, false, true);
    well->SetFrontmost(0);
    // Inserting "A" before the front tab moves "B" from index 0 to 1. The front index has to
    // follow the tab and not stay at 0.
    well->AddTab(0, u"A", false, false, false, false);
    EXPECT_EQ(well->GetFrontmost(), 1);
    EXPECT_EQ(well->GetTabItem(1)->GetText(), u"B");
    EXPECT_EQ(well->GetTabItem(2), nullptr);

    const RectF b = well->GetTabItem(1)->UI_GetLocalRectF(true);
    // CloseRect and FlyoutRect are relative to the tab, so they are shifted by the tab's corner.
    // The well sits at the window's origin, which makes the result usable as a click position in
    // the window.
    const RectF close = well->GetTabItem(1)->CloseRect().Offset(b.left, b.top);
    const RectF flyout = well->GetTabItem(1)->FlyoutRect().Offset(b.left, b.top);
    const auto centre = [](const RectF& r) { return QPoint(static_cast<int>(r.left + r.width / 2), static_cast<int>(r.top + r.height / 2)); };
    QTest::mouseClick(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, centre(close));
    QTest::mouseClick(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, centre(flyout));
    QTest::mouseClick(widgetOf(*window), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // A press on the close button that is released elsewhere must tell nothing: the expected list
    // below has just one close.
    QTest::mousePress(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, centre(close));
    QTest::mouseRelease(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    // Taken before the rename further down, which changes the width of the first tab and thereby
    // the place of the second.
    const qelcore::geom::Rect32 rectB = well->GetTabItem(1)->UI_GetLocalRect(true);
    const qelcore::geom::Rect32 rectA = well->GetTabItem(0)->UI_GetLocalRect(true);
    EXPECT_EQ(actions, (std::vector<TabAction>{{UI_TabWell::kTabItemAction_Close, 1, std::nullopt},
                                               {UI_TabWell::kTabItemAction_FlyoutMenu, 1, rectB},
                                               {UI_TabWell::kTabItemAction_ContextMenu, 0, rectA}}));
    // Clicks on a tab's buttons and the right click are told to the owner but do not change the
    // front tab.
    EXPECT_EQ(well->GetFrontmost(), 1);

    well->UpdateTabName(0, u"Longer name for the first tab");
    EXPECT_GT(well->GetTabItem(1)->UI_GetLocalRectF(true).left, b.left);
    well->UpdateTabToolTip(1, u"tip");
    EXPECT_EQ(well->GetTabItem(1)->UI_GetToolTip(), u"tip");
    // The removed item is handed back and can still be read. It was the front tab, and no
    // neighbour takes its place: the front index becomes -1.
    EXPECT_EQ(well->RemoveTab(1)->GetText(), u"B");
    EXPECT_EQ(well->GetFrontmost(), -1);
    EXPECT_EQ(well->RemoveTab(5), nullptr);
    well->SetFrontmost(-1);
    // One tab is left, so index 1 names none and the front stays at -1.
    well->SetFrontmost(1);
    EXPECT_EQ(well->GetFrontmost(), -1);
}

TEST(Popup, ItemsChosenByTextAndCleared)
{
    boost::intrusive_ptr<UI_Popup> popup(new UI_Popup);
    int changes = 0;
    popup->NotifyWhenChanged([&changes](const MessageT&) { ++changes; });
    EXPECT_EQ(popup->GetValue(), -1);
    EXPECT_EQ(popup->AddItem(u"xyzw"), 0);
    EXPECT_EQ(popup->AddItem(u"rgba"), 1);
    // The first item added is chosen by itself: the value goes from -1 to 0 without a call to set
    // it.
    EXPECT_EQ(popup->GetValueString(), u"xyzw");
    // With true the case must match. "RGBA" then fits no item and the choice stays; with false it
    // finds "rgba".
    popup->SetValueString(u"RGBA", true);
    EXPECT_EQ(popup->GetValue(), 0);
    popup->SetValueString(u"RGBA", false);
    EXPECT_EQ(popup->GetValueString(), u"rgba");
    EXPECT_EQ(popup->GetLabelText(), u"rgba");
    popup->DeleteAllItems();
    EXPECT_EQ(popup->GetValue(), -1);
    EXPECT_EQ(popup->GetValueString(), u"");
    // The value went from -1 to 0, then 1, then back to -1: three changes. The search that found
    // nothing sent no message.
    EXPECT_EQ(changes, 3);
}

TEST(RadioGroup, SelectedRadioButton)
{
    boost::intrusive_ptr<UI_RadioGroup> group(new UI_RadioGroup);
    boost::intrusive_ptr<UI_RadioButton> first(new UI_RadioButton);
    boost::intrusive_ptr<UI_RadioButton> second(new UI_RadioButton);
    group->ChildPushBack(first);
    // A child that is no radio button, placed between the two, must not be counted: the second
    // button has index 1 and not 2, and asking for index 2 gives null.
    group->ChildPushBack(new UI_StaticText);
    group->ChildPushBack(second);
    EXPECT_EQ(group->GetSelectedRadioButton(), nullptr);
    second->SetValue(1);
    EXPECT_EQ(group->GetSelectedRadioButton(), second.get());
    EXPECT_EQ(group->GetValue(), 1);
    // Turning one button on turns its sibling off, without any click.
    first->SetValue(1);
    EXPECT_EQ(second->GetValue(), 0);
    EXPECT_EQ(group->GetRadioButton(2), nullptr);
}

TEST(SectionView, ClosedSectionsKeepTheirHeightAndLetAnArrangementCloseUp)
{
    boost::intrusive_ptr<UI_ArrangementView> stack(new UI_ArrangementView);
    stack->UI_SetLocalRectF(RectF(0, 0, 100, 300));
    boost::intrusive_ptr<UI_SectionView> top(new UI_SectionView(u"Top"));
    boost::intrusive_ptr<UI_SectionView> below(new UI_SectionView(u"Below", false));
    top->UI_SetLocalRectF(RectF(0, 0, 100, 120));
    // The section is closed when it gets this frame. The 80 is remembered as its open height,
    // while the layout below gives it just the 20 of its header.
    below->UI_SetLocalRectF(RectF(0, 0, 100, 80));
    stack->ChildPushBack(top);
    stack->ChildPushBack(below);
    stack->UI_LayoutChildren(PointF(), PointF(100, 300));
    EXPECT_EQ(below->UI_GetLocalRectF(true), RectF(0, 120, 100, 20));
    EXPECT_FALSE(below->GetContentView()->UI_IsShown());

    // No layout call follows: closing the section must itself make the arrangement move the next
    // one up, from 120 to 20.
    top->SetOpened(false);
    EXPECT_EQ(below->UI_GetLocalRectF(true).top, 20);
    below->SetOpened(true);
    EXPECT_EQ(below->UI_GetLocalRectF(true).height, 80);
    // The content gets what the header leaves: 80 - 20 = 60.
    EXPECT_EQ(below->GetContentView()->UI_GetLocalRectF(true), RectF(0, 20, 100, 60));
    top->SetOpened(true);
    EXPECT_EQ(top->UI_GetLocalRectF(true).height, 120);

    // The custom label view does not exist until it is first asked to be shown.
    EXPECT_EQ(top->GetCustomLabelView(), nullptr);
    top->SetShowCustomLabelView(true);
    ASSERT_NE(top->GetCustomLabelView(), nullptr);
    EXPECT_TRUE(top->IsCustomLabelViewShown());
    // A taller header takes its room from the content, 120 - 30 = 90; the section keeps its
    // height.
    top->SetHeaderHeight(30);
    EXPECT_EQ(top->GetContentView()->UI_GetLocalRectF(true), RectF(0, 30, 100, 90));
}

TEST(ScrollView, ContentRectanglesScrollingIntoViewAndBarSizes)
{
    boost::intrusive_ptr<UI_ScrollView> view(new UI_ScrollView(UI_ScrollView::kScrollBarsWhenNeeded));
    view->UI_SetLocalRectF(RectF(0, 0, 100, 100));
    view->SetContentRectF(RectF(-50, 10, 400, 300));
    // The content exceeds the view both ways, so two 15-pixel bars leave 85 x 85. The view starts
    // at y = 10 because the content has nothing above that.
    EXPECT_EQ(view->GetViewedContentRectF(), RectF(0, 10, 85, 85));
    // The content view reaches from content coordinate 0 to the far ends, -50 + 400 = 350 and 10 +
    // 300 = 310, and is moved up by the 10 scrolled.
    EXPECT_EQ(view->GetContentView()->UI_GetLocalRectF(true), RectF(0, -10, 350, 310));
    EXPECT_EQ(view->GetScrollBarX()->GetExtent(), (std::pair<float, float>(-50, 350)));

    // Scrolls by the least that shows the rectangle: its right and bottom ends, 120 and 220, less
    // the 85 visible give 35 and 135.
    view->ScrollIntoView(RectF(100, 200, 20, 20));
    EXPECT_EQ(view->GetViewedContentRectF().TopLeft(), PointF(35, 135));
    view->ScrollIntoView(RectF(60, 150, 10, 10));
    EXPECT_EQ(view->GetViewedContentRectF().TopLeft(), PointF(35, 135));
    // With false the rectangle's corner is brought to the view's corner even though it was already
    // visible.
    view->ScrollIntoView(RectF(60, 150, 10, 10), false);
    EXPECT_EQ(view->GetViewedContentRectF().TopLeft(), PointF(60, 150));
    // Clamped to the last position that still fills the view: 350 - 85 = 265 and 310 - 85 = 225.
    view->ScrollIntoView(RectF(1000, 1000, 10, 10), false);
    EXPECT_EQ(view->GetViewedContentRectF().TopLeft(), PointF(265, 225));

    view->SetScrollBarSize(20);
    EXPECT_EQ(view->GetViewableRectF(), RectF(0, 0, 80, 80));
    // Content smaller than the view needs no bars, so the full 100 x 100 is visible again and the
    // scroll position returns to the origin.
    view->SetContentRectF(RectF(0, 0, 50, 50));
    EXPECT_FALSE(view->GetScrollBarX()->UI_IsShown());
    EXPECT_EQ(view->GetViewedContentRectF(), RectF(0, 0, 100, 100));
    view->SetScale(PointF(2, 2));
    EXPECT_EQ(view->GetScale(), PointF(2, 2));
}

// Supplies a 4 x 4 picture of the colour that the state flags pick.
std::shared_ptr<ImageSupplyFunction> colourSupply(std::vector<uint8_t>& asked)
{
    // The lambda keeps a reference to the caller's vector, which therefore has to outlive the
    // calls made through this function.
    return std::make_shared<ImageSupplyFunction>([&asked](const MessageT& message) {
        // A cast to a reference throws std::bad_cast on a message of another class, so a wrong
        // message cannot pass unnoticed.
        const auto& supply = dynamic_cast<const UI_PictureSupplyMessage&>(message);
        asked.push_back(supply.GetStateFlags());
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(supply.GetStateFlags() & kPictureSupply_On ? Qt::red : Qt::blue);
        supply.SetImage(new qelui::qt::QtImage(image));
    });
}

TEST(Pictures, AskedForEachStateAndDrawn)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(100, 100);
    std::vector<uint8_t> asked;
    boost::intrusive_ptr<UI_PictureButton> button(new UI_PictureButton);
    button->UI_SetLocalRectF(RectF(10, 10, 20, 20));
    button->SetDisplayContainerNever(true);
    // Otherwise the button would not hold the value 1 that the red picture below depends on.
    button->SetSpringLoaded(false);
    button->SetImageBaseName("tool");
    button->SetImageSupplyFunction(colourSupply(asked));
    window->ChildPushBack(button);
    EXPECT_EQ(button->GetImageBaseName(), "tool");
    EXPECT_EQ(grab(*window).pixelColor(20, 20), QColor(Qt::blue));
    button->SetValue(1);
    EXPECT_EQ(grab(*window).pixelColor(20, 20), QColor(Qt::red));
    button->SetDisabled(true);
    EXPECT_EQ(button->GetSupplyFlags(), kPictureSupply_On | kPictureSupply_Disabled);
    grab(*window);
    // One request for each state painted: 0 plain, 1 on, 5 on and disabled (1 + 4). Checked here
    // because the pictures below append to the same vector.
    EXPECT_EQ(asked, (std::vector<uint8_t>{0, 1, 5}));

    boost::intrusive_ptr<UI_StaticImage> image(new UI_StaticImage);
    image->UI_SetLocalRectF(RectF(50, 50, 20, 20));
    image->SetImageSupplyFunction(colourSupply(asked));
    image->SetImageName("still");
    window->ChildPushBack(image);
    // The 4 x 4 picture is drawn unscaled in the frame's corner: (51, 51) is inside it, while (56,
    // 56) shows the same background as the empty window. The button above centred its picture
    // instead.
    EXPECT_EQ(grab(*window).pixelColor(51, 51), QColor(Qt::blue));
    EXPECT_EQ(grab(*window).pixelColor(56, 56), grab(*window).pixelColor(90, 90));

    boost::intrusive_ptr<UI_PictureTextButton> labelled(new UI_PictureTextButton);
    labelled->SetImageSupplyFunction(colourSupply(asked));
    EXPECT_FLOAT_EQ(labelled->GetLabelTextRect().left, UI_TextButton().GetLabelTextRect().left + 8);
}

TEST(Pictures, DarkThemesHaveIconTypeOne)
{
    // The theme is shared by the process. Holding the current one keeps it alive while another is
    // registered, so that it can be restored for the tests that follow.
    const boost::intrusive_ptr<Theme> before = Theme::Get();
    EXPECT_EQ(GetIconType(), 0);
    boost::intrusive_ptr<Theme> dark(new Theme(442, 3));
    dark->SetColor(kColor_WindowBackground, {0.5f, 0.5f, 0.5f, 1});
    Theme::RegisterTheme(u"dark", dark.get());
    // Registering a theme also makes it the current one, and a mid-grey window background already
    // counts as dark.
    EXPECT_EQ(GetIconType(), 1);
    Theme::RegisterTheme(u"built-in", before.get());
}

TEST(StaticText, LinesBreakBetweenWordsAtTheWidth)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(300, 100);
    boost::intrusive_ptr<UI_StaticText> text(new UI_StaticText);
    text->SetValue(u"one two three four five six\nseven");
    text->UI_SetLocalRectF(RectF(0, 0, 60, 20));
    window->ChildPushBack(text);
    // Until multi-line is switched on, the text is one line, whatever the width and in spite of
    // its newline.
    EXPECT_EQ(text->LinesAt(60).size(), 1u);
    text->SetIsMultiline(true);
    const std::vector<std::u16string> lines = text->LinesAt(60);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), u"seven");
    // The first and the last space are the same, or there is none: at most two words fit into 60
    // pixels.
    EXPECT_EQ(lines.front().find(u' '), lines.front().rfind(u' '));
    qelui::vellam::Vellam context(window->GetSupplier(), nullptr);
    const PointF size = text->UI_GetRecommendedSize(context);
    text->SetIsMultiline(false);
    // Measured as a single line to get the height of one line, which the multi-line height must be
    // a multiple of.
    const float line = text->UI_GetRecommendedSize(context).y;
    EXPECT_FLOAT_EQ(size.x, 60);
    EXPECT_FLOAT_EQ(size.y, line * static_cast<float>(lines.size()));
    text->SetIsMultiline(true);
    // A word wider than the line stays whole on a line of its own.
    EXPECT_EQ(text->LinesAt(1).front(), u"one");
}

TEST(ButtonBar, RoomForItsButtons)
{
    boost::intrusive_ptr<UI_ButtonBar> bar(new UI_ButtonBar);
    EXPECT_EQ(bar->GetButtonbarWidth(), 0);
    bar->AddTextButton(u"Short", 1);
    const float one = bar->GetButtonbarWidth();
    bar->AddTextButton(u"A much longer label", 2);
    // The second label is longer, so the bar must more than double. Giving both buttons the first
    // one's width would only just double it.
    EXPECT_GT(bar->GetButtonbarWidth(), 2 * one);
    EXPECT_GT(bar->GetButtonbarHeight(), 0);
}

TEST(TextEdit, EveryEndOfAnEditIsToldEvenWithoutEdits)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 100);
    boost::intrusive_ptr<UI_TextEdit> field(new UI_TextEdit);
    field->UI_SetLocalRectF(RectF(10, 10, 100, 24));
    window->ChildPushBack(field);
    std::vector<int32_t> steps;
    field->NotifyWhenChangedInteractively([&steps](const MessageT& message) {
        steps.push_back(static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage());
    });
    ASSERT_TRUE(field->UI_GainKeyboardFocus());
    // Looked up after the field has gained the focus. ASSERT stops the test here, because the key
    // clicks need the widget.
    QWidget* line = widgetOf(*window)->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Escape);
    // Nothing was typed, so there is no change message between the two ends. Return finishes the
    // edit and Escape cancels, and the same line edit receives both keys.
    EXPECT_EQ(steps, (std::vector<int32_t>{kInteractiveChange_Finish, kInteractiveChange_Cancel}));
}

}
}
