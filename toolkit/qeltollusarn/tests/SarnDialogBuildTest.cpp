// Described dialogs built: controls found by name while they are set up, laid out on their guides, and their
// actions (buttons, Enter and Escape) told to the handler only while the dialog lives.
#include "toolkit/qeltollusarn/UI_Sarn.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/qt/NativeChild.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qeltollusarn;
using qelui::ui::RectF;

// The first two rows each start with a label of a different width, which gives the label guide
// something to align. The mute button has no action, and no button here carries do_ok or
// do_cancel, so those two can come only from the keys.
const char* const kDescription = R"(<dialog title="Find" hm="10" vm="10" spacing="0,4">
  <row spacing="0,6"><label name="short" text="A:"/><edit name="field"/></row>
  <row spacing="0,6"><label name="long" text="A much longer label:"/><checkbox name="check" text="On"/></row>
  <row spacing="0,8"><button name="apply" text="Apply" action="apply"/><button name="mute" text="Mute"/></row>
</dialog>)";

// Records the actions and what SetupControls could find.
class RecordingSarn : public UI_Sarn {
public:
    // The handler captures this and appends to a member; that works from the constructor's body
    // because the members are already constructed by then. The action's text is copied into a
    // string, so the record does not depend on the name passed in.
    RecordingSarn() : UI_Sarn(nullptr, nullptr)
    {
        SetActionHandler([this](morvane::name_t action, const morvane::any_regular_t&) {
            actions.push_back(action.c_str());
        });
    }

    // Runs inside ParseSarnScript, before Parse returns, and keeps what the lookup gave at that
    // moment for the test to compare later.
    void SetupControls() override { fieldAtSetup = GetUINodePtr("field"); }

    // Gives null for a description that cannot be used; otherwise the tests hand the root back
    // through UI_Sarn::Release.
    UI_QELSarnRoot* Parse(const std::string& text)
    {
        std::istringstream in(text);
        return ParseSarnScript(in, nullptr, nullptr);
    }

    std::vector<std::string> actions;
    qelui::ui::UI_NodeP fieldAtSetup;
};

// Neither cast is checked: the root's top node must be an OS_Window and its platform window a
// QWidget.
QWidget* WidgetOf(const UI_QELSarnRoot& root)
{
    return static_cast<QWidget*>(static_cast<qelui::ui::OS_Window*>(root.GetTopNode().get())->GetPlatformWindow());
}

TEST(SarnDialogBuild, FindsControlsWhileSettingUpAndLaysThemOutOnTheLabelGuide)
{
    RecordingSarn sarn;
    UI_QELSarnRoot* root = sarn.Parse(kDescription);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(sarn.fieldAtSetup, sarn.GetUINodePtr("field"));
    EXPECT_TRUE(sarn.fieldAtSetup);
    EXPECT_FALSE(sarn.GetUINodePtr("nothing"));
    std::vector<std::string> names;
    // The controls are expected in document order, each with the class its element was built as.
    for (const NamedControl& control : root->GetNamedControls())
        names.push_back(std::string(control.name) + ":" + control.className);
    EXPECT_EQ(names, (std::vector<std::string>{"short:UI_StaticText", "field:UI_TextEdit", "long:UI_StaticText",
                                               "check:UI_Checkbox", "apply:UI_TextButton", "mute:UI_TextButton"}));

    // Solving places the controls, so every frame below is read after it. The returned size is
    // what the window is later compared with.
    const morvane::LayoutSolver::Size size = root->GetLayoutHolder()->GetSolver().Solve(0, 0, 0);
    // Dereferences the lookup directly, so it may be called only with names that the description
    // contains.
    const auto frame = [&](const char* name) { return sarn.GetUINodePtr(name)->UI_GetLocalRectF(true); };
    const RectF shortLabel = frame("short"), longLabel = frame("long"), field = frame("field"), check = frame("check");
    EXPECT_GT(longLabel.width, shortLabel.width);
    // The widths differ but the right edges agree: the short label is pushed right to the shared
    // guide, while the long one starts at the margin of 10.
    EXPECT_EQ(shortLabel.Right(), longLabel.Right());
    EXPECT_EQ(longLabel.left, 10);
    // The 6 is the row's spacing, and the 4 between the check box and the buttons below is the
    // dialog's.
    EXPECT_EQ(field.left, longLabel.Right() + 6);
    EXPECT_EQ(check.left, field.left);
    // The description gives the field no width, so 150 is the default of an edit.
    EXPECT_EQ(field.width, 150);
    EXPECT_EQ(frame("apply").top, check.Bottom() + 4);
    const RectF window = root->GetTopNode()->UI_GetLocalRectF(true);
    EXPECT_EQ(window.width, static_cast<float>(size.first));
    EXPECT_EQ(window.height, static_cast<float>(size.second));
    // The field's row is the widest, so its right edge plus the margin of 10 gives the window's
    // width.
    EXPECT_EQ(window.width, field.Right() + 10);
    UI_Sarn::Release(root);
}

TEST(SarnDialogBuild, ButtonsEnterAndEscapeSendActionsWhileTheDialogLives)
{
    RecordingSarn sarn;
    UI_QELSarnRoot* root = sarn.Parse(kDescription);
    ASSERT_NE(root, nullptr);
    // This reference keeps the button alive past the release of its dialog, so that it can still
    // be clicked afterwards.
    const boost::intrusive_ptr<qelui::controls::UI_Button> apply(
        static_cast<qelui::controls::UI_Button*>(sarn.GetUINodePtr("apply").get()));
    apply->SimulateClick();
    // A click without an action must leave no entry, which is why the list below goes straight
    // from apply to do_ok.
    static_cast<qelui::controls::UI_Button*>(sarn.GetUINodePtr("mute").get())->SimulateClick();
    QTest::keyClick(WidgetOf(*root), Qt::Key_Return);
    QTest::keyClick(WidgetOf(*root), Qt::Key_Escape);
    EXPECT_EQ(sarn.actions, (std::vector<std::string>{"apply", "do_ok", "do_cancel"}));

    UI_Sarn::Release(root);
    // After the release the name is no longer found, and a click on the button still held must not
    // reach the handler: the count stays at 3.
    EXPECT_FALSE(sarn.GetUINodePtr("apply"));
    apply->SimulateClick();
    EXPECT_EQ(sarn.actions.size(), 3u);
}

// The lowest row of dark pixels in the rectangle: where text without descenders stands.
int InkBottom(const QImage& picture, const RectF& rect)
{
    // Rows are scanned downwards, so the last dark row found wins; -1 means that the rectangle
    // holds no pixel darker than 100 on the lightness scale of 0 to 255.
    int bottom = -1;
    for (int y = static_cast<int>(rect.top); y < static_cast<int>(rect.Bottom()); ++y)
        for (int x = static_cast<int>(rect.left); x < static_cast<int>(rect.Right()); ++x)
            if (QColor(picture.pixel(x, y)).lightness() < 100)
                bottom = y;
    return bottom;
}

// What a user sees: a label and its field in one font and on one baseline, and OK marked as the default button.
TEST(SarnDialogBuild, LabelsAndFieldsShowTheirTextAlikeAndOkIsTheDefaultButton)
{
    RecordingSarn sarn;
    // Neither "Name" nor "name" has a descender, so the lowest ink of each marks its baseline.
    // Cancel is placed before OK, so a default button chosen by order alone would fail the checks
    // at the end.
    UI_QELSarnRoot* root = sarn.Parse(R"(<dialog hm="10" vm="10" spacing="0,8">
  <row spacing="0,6"><label name="label" text="Name"/><edit name="field" text="name" h="26"/></row>
  <row spacing="0,8">
    <button name="cancel" text="Cancel" action="do_cancel"/><button name="ok" text="OK" action="do_ok"/>
  </row>
</dialog>)");
    ASSERT_NE(root, nullptr);
    // Layout comes first, then showing, then the grab: the picture and the rectangles read below
    // must describe the same placement.
    root->GetLayoutHolder()->GetSolver().Solve(0, 0, 0);
    root->GetTopNode()->UI_Show(true);
    const QImage picture = WidgetOf(*root)->grab().toImage();
    const RectF label = sarn.GetUINodePtr("label")->UI_GetLocalRectF(true);
    const RectF field = sarn.GetUINodePtr("field")->UI_GetLocalRectF(true);
    // The field's text, inside its frame.
    const int fieldInk = InkBottom(picture, RectF(field.left + 3, field.top + 3, field.width - 6, field.height - 6));
    const int labelInk = InkBottom(picture, label);
    // Without this, two blank areas would both give -1 and pass the comparison below.
    ASSERT_GE(labelInk, 0);
    EXPECT_NEAR(fieldInk, labelInk, 1) << "label at " << label.top << ", field at " << field.top;
    const auto* text = dynamic_cast<qelui::controls::UI_StaticText*>(sarn.GetUINodePtr("label").get());
    const QFont fieldFont = qelui::ui::NativeChild::Of(sarn.GetUINodePtr("field").get())->Widget()->font();
    // The label is painted, so its font is rebuilt from the theme's font name and its own size;
    // the field's font is read from its native widget.
    const QFont labelFont = qelui::qt::ToQFont(qelui::ui::GetFontName(text->GetFontSizeId()), 0, text->GetFontSize());
    EXPECT_EQ(fieldFont.family(), labelFont.family());
    EXPECT_EQ(fieldFont.pointSizeF(), labelFont.pointSizeF());
    const auto button = [&](const char* name) {
        return static_cast<qelui::controls::UI_Button*>(sarn.GetUINodePtr(name).get())->IsDefaultButton();
    };
    EXPECT_TRUE(button("ok"));
    EXPECT_FALSE(button("cancel"));
    UI_Sarn::Release(root);
}

// Covers a document cut off inside its elements and one of 2097152 blanks. Both give null, so
// there is no root to release, and the recorded field stays empty.
TEST(SarnDialogBuild, AnUnusableDescriptionBuildsNothing)
{
    RecordingSarn sarn;
    EXPECT_EQ(sarn.Parse("<dialog><label text=\"a\">"), nullptr);
    EXPECT_EQ(sarn.Parse(std::string(2 << 20, ' ')), nullptr);
    EXPECT_FALSE(sarn.fieldAtSetup);
}

}
