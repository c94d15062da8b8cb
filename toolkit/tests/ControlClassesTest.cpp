// The classes of the controls as callers test them, most specific first: each control's first matching class in
// that order is its own (a hot-text number is no number field, a tab well no scroll view, a section no splitter).
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_Knob.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/ui/UI_Dialog.h"

#include <gtest/gtest.h>

#include <functional>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;

// Checks which class name a control gets when its type is tested against an ordered list of
// classes. A table pairs names with dynamic_cast tests, firstMatch walks it from the top and stops
// at the first hit, and the test compares that name with the one expected for freshly made
// controls. A cast to a base class also succeeds for its subclasses, so the answer rests on the
// order of the table as much as on the class hierarchy.
struct Row {
    const char* name;
    std::function<bool(UI_Node*)> matches;
};

// The class lives only in the lambda's cast, so rows for unrelated types share one Row type. The
// cast accepts subclasses too: a UI_PictureTextButton satisfies the UI_TextButton row.
template <typename Class>
Row row(const char* name)
{
    return {name, [](UI_Node* node) { return dynamic_cast<Class*>(node) != nullptr; }};
}

// The order in which the bindings pick a node's class (the bindings' own classes left out).
const std::vector<Row>& rows()
{
    // Built once, on the first call. A subclass must stand before its bases: with UI_SubView moved
    // to the top, the controls derived from it would be reported as UI_SubView.
    static const std::vector<Row> all = {
        row<UI_StaticText>("UI_StaticText"), row<UI_Dialog>("UI_Dialog"), row<OS_Window>("OS_Window"),
        row<UI_ButtonBar>("UI_ButtonBar"), row<UI_ProgressBar>("UI_ProgressBar"),
        row<UI_NumberEdit>("UI_NumberEdit"), row<UI_Divider>("UI_Divider"),
        row<UI_HotTextNumber>("UI_HotTextNumber"), row<UI_HotTextButton>("UI_HotTextButton"),
        row<UI_Knob>("UI_Knob"), row<UI_ListBox>("UI_ListBox"), row<UI_ListBoxItem>("UI_ListBoxItem"),
        row<UI_ScrollBar>("UI_ScrollBar"), row<UI_Slider>("UI_Slider"), row<UI_Popup>("UI_Popup"),
        row<UI_Checkbox>("UI_Checkbox"), row<UI_RadioButton>("UI_RadioButton"), row<UI_RadioGroup>("UI_RadioGroup"),
        row<UI_SearchBox>("UI_SearchBox"), row<UI_StaticImage>("UI_StaticImage"), row<UI_TextEdit>("UI_TextEdit"),
        row<UI_PictureButton>("UI_PictureButton"), row<UI_DisclosureTriangleButton>("UI_DisclosureTriangleButton"),
        row<UI_ScrollView>("UI_ScrollView"), row<UI_SplitterView>("UI_SplitterView"),
        row<UI_ArrangementView>("UI_ArrangementView"), row<UI_SectionView>("UI_SectionView"),
        row<UI_TabWell>("UI_TabWell"), row<UI_TextButton>("UI_TextButton"), row<UI_Button>("UI_Button"),
        row<UI_InteractiveControlView>("UI_InteractiveControlView"), row<UI_ControlView>("UI_ControlView"),
        row<UI_SubView>("UI_SubView"),
    };
    return all;
}

std::string firstMatch(UI_Node* node)
{
    for (const Row& r : rows()) {
        if (r.matches(node))
            return r.name;
    }
    // Reached when no row matches. A null node ends here as well, since dynamic_cast turns null
    // into null.
    return "UI_Node";
}

TEST(ControlClasses, EachControlsFirstMatchingClassIsItsOwn)
{
    // The tab well takes its action function at construction. An empty one will do, because no tab
    // is clicked here.
    const auto tabs = std::make_shared<UI_TabWell::TabItemActionFunction>();
    // UI_NodeP holds the new nodes while the array lives. UI_Dialog, OS_Window, UI_ArrangementView
    // and UI_ControlView have rows but are expected for no node here, so a wrong place for them
    // shows only if they catch another control's node first.
    const std::pair<std::string, UI_NodeP> made[] = {
        {"UI_StaticText", new UI_StaticText}, {"UI_ButtonBar", new UI_ButtonBar},
        {"UI_ProgressBar", new UI_ProgressBar}, {"UI_NumberEdit", new UI_NumberEdit},
        {"UI_Divider", new UI_Divider}, {"UI_HotTextNumber", new UI_HotTextNumber},
        {"UI_HotTextButton", new UI_HotTextButton}, {"UI_Knob", new UI_Knob}, {"UI_ListBox", new UI_ListBox},
        {"UI_ListBoxItem", new UI_ListBoxItem}, {"UI_ScrollBar", new UI_ScrollBar}, {"UI_Slider", new UI_Slider},
        {"UI_Popup", new UI_Popup}, {"UI_Checkbox", new UI_Checkbox}, {"UI_RadioButton", new UI_RadioButton},
        {"UI_RadioGroup", new UI_RadioGroup}, {"UI_SearchBox", new UI_SearchBox},
        {"UI_StaticImage", new UI_StaticImage}, {"UI_TextEdit", new UI_TextEdit},
        {"UI_PictureButton", new UI_PictureButton},
        {"UI_DisclosureTriangleButton", new UI_DisclosureTriangleButton}, {"UI_ScrollView", new UI_ScrollView},
        {"UI_SplitterView", new UI_SplitterView}, {"UI_SectionView", new UI_SectionView},
        {"UI_TabWell", new UI_TabWell(tabs)}, {"UI_TextButton", new UI_TextButton},
        {"UI_Button", new UI_Button},
        // Classes of their own that callers see as their nearest listed base.
        {"UI_TextButton", new UI_PictureTextButton}, {"UI_SubView", new UI_TabItem(u"t", false, false, false)},
        {"UI_InteractiveControlView", new UI_AnglePicker},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports all the
    // controls whose name is wrong.
    for (const auto& [expected, node] : made)
        EXPECT_EQ(firstMatch(node.get()), expected);
}

}
}
