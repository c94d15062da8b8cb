// Dialog descriptions: the vocabulary read into views, and each kind of fault refused with its line and reason.
#include "toolkit/qeltollusarn/SarnDescription.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace qeltollusarn;
using morvane::Alignment;
using morvane::kHorizontal;
using morvane::kVertical;

// One document mixes containers, controls and layout keys, so the tree's shape and its attributes
// are checked together. Child counts are asserted before the children are indexed, since reading
// past a shorter vector would be undefined behaviour.
TEST(SarnDescription, ReadsViewsTextsActionsAndLayoutKeys)
{
    const std::string text = R"(<dialog title="Find &amp; replace" hm="8,9" spacing="0,4">
  <row ha="leadingfill" hbalance="true" vbalance="false">
    <label name="l" text="Name:"/><edit name="e" w="200" hg="3"/>
  </row>
  <stack hidden="true"><spacer w="5" h="6"/></stack>
  <button name="ok" text="OK" action="do_ok" va="center"/>
</dialog>)";
    ViewDescription top;
    qelcore::xml::XmlError error;
    ASSERT_TRUE(ReadDescription(text, "d.xml", top, error)) << error.Text();
    EXPECT_EQ(top.kind, ViewKind::Dialog);
    EXPECT_EQ(top.text, u"Find & replace");
    EXPECT_EQ(top.attributes.placement, morvane::Placement::Column);
    // A pair such as hm="8,9" fills both ends of the horizontal margin in written order, while
    // spacing stays a list, here 0 then 4.
    EXPECT_EQ(top.attributes.slices[kHorizontal].margin, (morvane::LengthPair{8, 9}));
    EXPECT_EQ(top.attributes.spacing, (std::vector<std::int32_t>{0, 4}));
    ASSERT_EQ(top.children.size(), 3u);
    const ViewDescription& row = top.children[0];
    EXPECT_EQ(row.attributes.placement, morvane::Placement::Row);
    EXPECT_EQ(row.attributes.slices[kHorizontal].alignment, Alignment::LeadingFill);
    // hbalance and vbalance are set to opposite values, so a reader that put both on one axis
    // would fail one of these two checks.
    EXPECT_TRUE(row.attributes.slices[kHorizontal].balance);
    EXPECT_FALSE(row.attributes.slices[kVertical].balance);
    ASSERT_EQ(row.children.size(), 2u);
    EXPECT_EQ(row.children[0].kind, ViewKind::Label);
    EXPECT_EQ(row.children[0].name, "l");
    EXPECT_EQ(row.children[1].attributes.extents.slices[kHorizontal].length, 200);
    EXPECT_EQ(row.children[1].attributes.extents.slices[kHorizontal].guides, (morvane::Guides{3}));
    EXPECT_TRUE(top.children[1].hidden);
    // The spacer has w 5 and h 6: finding 6 on the vertical slice shows that the axes are not
    // swapped.
    EXPECT_EQ(top.children[1].children[0].attributes.extents.slices[kVertical].length, 6);
    const ViewDescription& button = top.children[2];
    EXPECT_EQ(button.action, "do_ok");
    EXPECT_EQ(button.attributes.placement, morvane::Placement::Item);
    EXPECT_EQ(button.attributes.slices[kVertical].alignment, Alignment::Center);
}

// One refused document with the fault expected of it. The name becomes part of the test's name, so
// it must be unique in the list and hold only letters, digits or underscores.
struct Refused {
    const char* name;
    std::string text;
    // Counted from 1; the document refused for its size expects 0 instead, as no single line is at
    // fault.
    std::int64_t line;
    const char* reason; // a part of it
};

// googletest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class SarnDescriptionFaults : public testing::TestWithParam<Refused> {};

TEST_P(SarnDescriptionFaults, AreRefusedWithTheirLine)
{
    ViewDescription top;
    qelcore::xml::XmlError error;
    EXPECT_FALSE(ReadDescription(GetParam().text, "d.xml", top, error));
    EXPECT_EQ(error.file, "d.xml");
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.reason.find(GetParam().reason), std::string::npos) << error.reason;
    // A refusal must leave no partly read tree in the caller's view.
    EXPECT_TRUE(top.children.empty());
}

// Builds depth rows, one inside the other, within a dialog. The dialog is a level of its own, so
// Nested(64) puts its innermost row at level 65.
std::string Nested(int depth)
{
    std::string text = "<dialog>";
    for (int i = 0; i < depth; ++i)
        text += "<row>";
    for (int i = 0; i < depth; ++i)
        text += "</row>";
    return text + "</dialog>";
}

// The dialog counts as an element too: ManyLabels(9999) holds 10000 elements and is accepted,
// ManyLabels(10000) holds 10001 and is refused.
std::string ManyLabels(int count)
{
    std::string text = "<dialog>";
    for (int i = 0; i < count; ++i)
        text += "<label/>";
    return text + "</dialog>";
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, SarnDescriptionFaults,
    testing::Values(
        Refused{"NotADialog", "<column/>", 1, "not 'dialog'"},
        Refused{"NestedDialog", "<dialog>\n<dialog/></dialog>", 2, "unexpected element 'dialog'"},
        Refused{"UnknownElement", "<dialog>\n\n<slider/></dialog>", 3, "unexpected element 'slider'"},
        Refused{"ControlWithChildren", "<dialog><label><edit/></label></dialog>", 1, "holds no elements"},
        Refused{"TextInside", "<dialog><label>Name</label></dialog>", 1, "unexpected text"},
        Refused{"ActionOnLabel", "<dialog><label action=\"do_ok\"/></dialog>", 1, "no attribute 'action'"},
        Refused{"TitleOnRow", "<dialog><row title=\"x\"/></dialog>", 1, "no attribute 'title'"},
        Refused{"ToolOnlyOption", "<dialog><row leaf=\"true\"/></dialog>", 1, "no attribute 'leaf'"},
        Refused{"UnknownKey", "<dialog><row colour=\"red\"/></dialog>", 1, "unknown key: colour"},
        Refused{"BadAlignment", "<dialog><row ha=\"middle\"/></dialog>", 1, "unknown alignment"},
        Refused{"BadFlag", "<dialog><row hbalance=\"yes\"/></dialog>", 1, "'true' or 'false'"},
        Refused{"NumberTooLarge", "<dialog><spacer w=\"100001\"/></dialog>", 1, "out of range"},
        Refused{"NumberTooSmall", "<dialog><spacer hm=\"-100001\"/></dialog>", 1, "out of range"},
        Refused{"NotANumber", "<dialog><spacer w=\"1e3\"/></dialog>", 1, "not a number"},
        Refused{"DocumentType", "<!DOCTYPE dialog [<!ENTITY a \"b\">]><dialog/>", 1, "document type"},
        Refused{"TooDeep", Nested(64), 1, "deeper than 64"},
        Refused{"TooManyViews", ManyLabels(10000), 1, "elements"},
        Refused{"TooLarge", "<dialog>" + std::string(1 << 20, ' ') + "</dialog>", 0, "larger than"}),
    [](const testing::TestParamInfo<Refused>& param) { return param.param.name; });

TEST(SarnDescription, TakesTheLimitsThemselves)
{
    // The same view and error serve all three reads, so the later ones start from what an earlier
    // read left there.
    ViewDescription top;
    qelcore::xml::XmlError error;
    EXPECT_TRUE(ReadDescription(Nested(62), "d.xml", top, error)) << error.Text();
    EXPECT_TRUE(ReadDescription(ManyLabels(9999), "d.xml", top, error)) << error.Text();
    // 100000 and -100000 are the last accepted values on either side; the refused cases lie just
    // one beyond them.
    EXPECT_TRUE(ReadDescription("<dialog><spacer w=\"100000\" h=\"-100000\"/></dialog>", "d.xml", top, error));
}

}
