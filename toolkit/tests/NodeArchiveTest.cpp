// Node archives: the guarded XML reader's limits and refusals, and the node builder's trees, which are whole or
// not made at all.
#include "toolkit/qelcore/xml/GuardedXmlReader.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/ui/UI_NodeBuilder.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace toolkit_tests {
namespace {

using qelcore::xml::XmlError;
using qelcore::xml::XmlLimits;
using qelui::ui::UI_Node;
using qelui::ui::UI_NodeBuilder;
using qelui::ui::UI_NodeP;

// Feeds archive texts through the XML reader and the node builder and checks either the finished
// tree or the refusal with its file, line and reason. This function wraps nodes in the root
// element and version that the builder expects; Describe prints a tree so that it can be compared
// as one string, and Find fetches single nodes for their class-specific values. Sound archives, a
// table of broken ones, limits set by the caller and the reading of numbers are tested in turn.
// Limits are checked on the way, so a refused archive costs little time and yields no tree.
std::string Archive(const std::string& nodes) { return "<UINodeArchive version=\"1\">" + nodes + "</UINodeArchive>"; }

// One line per node in tree order: depth, id, local rectangle and whether it is shown.
void Describe(const UI_Node& node, int depth, std::ostringstream& out)
{
    const qelui::ui::RectF r = node.UI_GetLocalRectF(true);
    // A node without an id prints a dash, which keeps the number of columns the same on every
    // line.
    out << depth << ' ' << (node.UI_GetNodeID().empty() ? "-" : node.UI_GetNodeID()) << ' ' << r.left << ' ' << r.top
        << ' ' << r.width << ' ' << r.height << (node.UI_IsShown() ? " shown" : " hidden") << '\n';
    for (auto child = node.ChildBegin(); child != node.ChildEnd(); ++child)
        Describe(**child, depth + 1, out);
}

std::string Describe(const UI_NodeP& node)
{
    std::ostringstream out;
    Describe(*node, 0, out);
    return out.str();
}

// Walks the tree with its own stack and stops at the first node with the id. The result is null
// when no node has it or when that node is of another class. It is a bare pointer, valid while the
// root keeps the tree alive.
template <typename Node>
Node* Find(const UI_NodeP& root, const std::string& id)
{
    std::vector<UI_Node*> pending{root.get()};
    while (!pending.empty()) {
        UI_Node* node = pending.back();
        pending.pop_back();
        if (node->UI_GetNodeID() == id)
            return dynamic_cast<Node*>(node);
        for (auto child = node->ChildBegin(); child != node->ChildEnd(); ++child)
            pending.push_back(child->get());
    }
    return nullptr;
}

TEST(NodeArchive, AnArchiveBuildsItsWholeTreeWithTheRootAtTheOriginAndShown)
{
    // The root asks for position 40 30 and to be hidden, and the builder overrides both; for the
    // nodes below it, position and hidden state are kept as written.
    const std::string about = Archive(
        "<node class=\"UI_SubView\" id=\"about\" rect=\"40 30 400 220.5\" hidden=\"true\">"
        "  <node class=\"UI_StaticImage\" id=\"logo\" rect=\"10 10 64 64\" image=\"AppIcon\"/>"
        "  <node class=\"UI_StaticText\" id=\"version\" rect=\"84 10 300 20\" text=\"Version 1.2 &amp; &#x263A;\" fontSize=\"13\"/>"
        "  <node class=\"UI_SubView\" id=\"buttons\" rect=\"0 180 400 40\">"
        "    <node class=\"UI_Checkbox\" id=\"check\" rect=\"10 10 120 20\" text=\"Updates\" value=\"1\" hidden=\"0\"/>"
        "    <node class=\"UI_TextButton\" rect=\"300 10 90 20\" text=\"OK\"/>"
        "    <node class=\"Overlay\" id=\"overlay\" rect=\"0 0 1 1\" hidden=\"1\"/>"
        "  </node>"
        "</node>");
    std::vector<std::string> asked;
    // The factory is asked for classes the builder does not know. It records each name, so the
    // test can also see that it was not asked for the others.
    const UI_NodeBuilder builder([&](const std::string& name) {
        asked.push_back(name);
        return name == "Overlay" ? UI_NodeP(new qelui::ui::UI_SubView) : nullptr;
    });
    XmlError error;
    const UI_NodeP root = builder.BuildFromBytes(about, "About.xml", error);
    ASSERT_TRUE(root) << error.Text();
    EXPECT_EQ(Describe(root), "0 about 0 0 400 220.5 shown\n"
                              "1 logo 10 10 64 64 shown\n"
                              "1 version 84 10 300 20 shown\n"
                              "1 buttons 0 180 400 40 shown\n"
                              "2 check 10 10 120 20 shown\n"
                              "2 - 300 10 90 20 shown\n"
                              "2 overlay 0 0 1 1 hidden\n");
    EXPECT_EQ(asked, std::vector<std::string>{"Overlay"}) << "built-in classes never reach the factory";
    EXPECT_EQ(Find<qelui::controls::UI_StaticImage>(root, "logo")->GetImageName(), "AppIcon");
    auto* version = Find<qelui::controls::UI_StaticText>(root, "version");
    ASSERT_NE(version, nullptr);
    // The predefined entity and the numeric character reference are decoded; they need no document
    // type, which the reader refuses.
    EXPECT_EQ(version->GetValue(), u"Version 1.2 & \u263A");
    EXPECT_EQ(version->GetFontSize(), 13.0f);
    EXPECT_EQ(Find<qelui::controls::UI_Checkbox>(root, "check")->GetValue(), 1);
    EXPECT_TRUE(UI_NodeBuilder::IsBuiltInClass("UI_TextButton"));
    EXPECT_FALSE(UI_NodeBuilder::IsBuiltInClass("Overlay"));
}

std::string Repeated(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(NodeArchive, HostileOrBrokenArchivesBuildNothingAndSayWhereAndWhy)
{
    // Ten entities, each after the first holding ten of the one before: l9 would grow to a
    // thousand million times "ha", about two thousand million characters. The reader has to stop
    // at the declaration, before expanding anything.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY l0 \"ha\">" +
                               [] {
                                   std::string entities;
                                   for (int i = 1; i < 10; ++i)
                                       entities += "<!ENTITY l" + std::to_string(i) + " \"" +
                                                   Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
                                   return entities;
                               }() +
                               "]>" + Archive("<node class=\"UI_StaticText\" text=\"&l9;\"/>");
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
        int64_t line;
    };
    const std::vector<Case> table = {
        {"entity expansion", laughs, "document type declaration", 1},
        {"external entity",
         "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + Archive("<node class=\"UI_StaticText\" text=\"&x;\"/>"),
         "document type declaration", 1},
        {"undeclared entity", Archive("<node class=\"UI_StaticText\" text=\"&x;\"/>"), "x", 1},
        {"deep nesting", Archive(Repeated("<node class=\"UI_SubView\">", 64) + Repeated("</node>", 64)), "64 levels", 1},
        {"very deep nesting", Repeated("<a>", 200000), "64 levels", 1},
        {"too many nodes", Archive("<node class=\"UI_SubView\">" + Repeated("<node class=\"UI_SubView\"/>", 10000) + "</node>"),
         "10000 elements", 1},
        {"100,000 attributes", Archive("<node class=\"UI_SubView\"" + [] {
             std::string attributes;
             for (int i = 0; i < 100000; ++i)
                 attributes += " a" + std::to_string(i) + "=\"\"";
             return attributes;
         }() + "/>"),
         "more than 256 attributes", 1},
        {"20 MB", Archive("<node class=\"UI_StaticText\" text=\"" + std::string(20 << 20, 'x') + "\"/>"), "1048576 bytes", 0},
        {"NaN rectangle", Archive("<node class=\"UI_SubView\" rect=\"0 0 nan 10\"/>"), "rect", 1},
        {"infinite rectangle", Archive("<node class=\"UI_SubView\" rect=\"0 0 inf 10\"/>"), "rect", 1},
        {"rectangle too large", Archive("<node class=\"UI_SubView\" rect=\"0 0 100001 10\"/>"), "rect", 1},
        {"negative size", Archive("<node class=\"UI_SubView\" rect=\"0 0 -5 10\"/>"), "rect", 1},
        {"three numbers", Archive("<node class=\"UI_SubView\" rect=\"0 0 5\"/>"), "rect", 1},
        {"unknown class", Archive("<node class=\"UI_SubView\">\n<node class=\"Nope\"/></node>"), "unknown class 'Nope'", 2},
        {"no class", Archive("<node id=\"x\"/>"), "without a class", 1},
        {"truncated", Archive("<node class=\"UI_SubView\">").substr(0, 60), "", 1},
        {"wrong root", "<Archive version=\"1\"><node class=\"UI_SubView\"/></Archive>", "UINodeArchive", 1},
        {"wrong version", "<UINodeArchive version=\"2\"><node class=\"UI_SubView\"/></UINodeArchive>", "version", 1},
        {"two roots", Archive("<node class=\"UI_SubView\"/><node class=\"UI_SubView\"/>"), "exactly one node", 1},
        {"attribute of another class", Archive("<node class=\"UI_SubView\" text=\"a\"/>"), "'text'", 1},
        {"unknown element", Archive("<node class=\"UI_SubView\"><view/></node>"), "'view'", 1},
        {"fractional value", Archive("<node class=\"UI_Checkbox\" value=\"0.5\"/>"), "value", 1},
        {"bad hidden", Archive("<node class=\"UI_SubView\" hidden=\"yes\"/>"), "hidden", 1},
    };
    // Counts over the whole table. The factory answers null, which the builder has to report as an
    // unknown class and not as an empty node.
    int factoryCalls = 0;
    const UI_NodeBuilder builder([&](const std::string&) {
        ++factoryCalls;
        return nullptr;
    });
    for (const Case& c : table) {
        // The texts were built with the table, so the clock covers the reading and the checks and
        // not the making of 20 MB.
        const auto start = std::chrono::steady_clock::now();
        XmlError error;
        EXPECT_FALSE(builder.BuildFromBytes(c.bytes, "archive.xml", error)) << c.name;
        EXPECT_NE(error.reason, "") << c.name;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.Text();
        EXPECT_EQ(error.file, "archive.xml") << c.name;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.Text();
        // Bounded work, with much room for the sanitizers: a second is never near.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    }
    EXPECT_EQ(factoryCalls, 1) << "only the unknown class was asked for";
}

TEST(NodeArchive, TheLimitsAreTheCallersAndFilesOverTheSizeAreNotRead)
{
    // Small limits, so that short texts can stand just within or just beyond them; the builder
    // further down uses the same ones.
    XmlLimits limits;
    limits.maxDepth = 2;
    limits.maxElements = 3;
    limits.maxMagnitude = 10;
    limits.maxBytes = 200;
    qelcore::xml::XmlElement root;
    XmlError error;
    // Exactly at two limits, with three elements and two levels. The next document goes a level
    // deeper, and the one after it adds a fourth element.
    EXPECT_TRUE(qelcore::xml::ReadXmlDocument("<a><b/><b/></a>", "f", limits, root, error));
    EXPECT_EQ(root.children.size(), 2u);
    EXPECT_FALSE(qelcore::xml::ReadXmlDocument("<a><b><c/></b></a>", "f", limits, root, error));
    // The element still held the tree of the successful read before, so a failing read has to
    // empty it and not just leave it alone.
    EXPECT_TRUE(root.children.empty() && root.name.empty()) << "nothing is left of a failed read";
    EXPECT_FALSE(qelcore::xml::ReadXmlDocument("<a><b/><b/><b/></a>", "f", limits, root, error));
    // Attributes are counted by tag; quoted values, comments, character data and instructions hold none.
    XmlLimits few;
    few.maxAttributes = 2;
    // Holds equals signs and closing brackets wherever a plain count would go wrong: in quoted
    // values, a comment, an instruction and character data. The real tags have two attributes and
    // one, within the limit of two.
    EXPECT_TRUE(qelcore::xml::ReadXmlDocument("<?x a=1 b=2 c=3?><a x=\"==>\" y='=>='><!-- <b c=1 d=2 e=3> -->"
                                              "<![CDATA[<c a=\"1\" b=\"2\" c=\"3\">]]><b p=\"1\"/></a>",
                                              "f", few, root, error))
        << error.Text();
    EXPECT_FALSE(qelcore::xml::ReadXmlDocument("<a>\n<b x=\"1\"\n y=\"2\" z=\"3\"/></a>", "f", few, root, error));
    EXPECT_EQ(error.Text(), "f:3: an element with more than 2 attributes");
    const char16_t wide[] = u"<a x=\"1\" y=\"2\" z=\"3\"/>";
    // The same rule for UTF-16 input, passed as raw bytes. One character is taken off the size to
    // leave out the terminating null.
    EXPECT_FALSE(qelcore::xml::ReadXmlDocument(
        std::string_view(reinterpret_cast<const char*>(wide), sizeof wide - sizeof wide[0]), "f", few, root, error));
    EXPECT_EQ(error.Text(), "f:1: an element with more than 2 attributes");
    const UI_NodeBuilder small({}, limits);
    // A width of 11 exceeds the magnitude of 10, which shows that the builder hands its limits on
    // to the reading of rectangles.
    EXPECT_FALSE(small.BuildFromBytes(Archive("<node class=\"UI_SubView\" rect=\"0 0 11 1\"/>"), "f", error));

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path big = folder / "big.xml";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The id of 300 characters alone exceeds the 200 bytes allowed.
    std::ofstream(big) << Archive("<node class=\"UI_SubView\" id=\"" + std::string(300, 'x') + "\"/>");
    EXPECT_FALSE(small.BuildFromFile(big, error));
    EXPECT_EQ(error.Text(), big.string() + ":0: larger than 200 bytes");
    const std::filesystem::path fits = folder / "fits.xml";
    std::ofstream(fits) << Archive("<node class=\"UI_SubView\" id=\"f\" rect=\"1 2 3 4\"/>");
    const UI_NodeP node = small.BuildFromFile(fits, error);
    ASSERT_TRUE(node) << error.Text();
    // Read from a file, the root is moved to the origin too: 1 2 becomes 0 0, and the size of 3 by
    // 4 stays.
    EXPECT_EQ(Describe(node), "0 f 0 0 3 4 shown\n");
    // A missing file is reported through the error like any other refusal, with a null node.
    EXPECT_FALSE(small.BuildFromFile(folder / "missing.xml", error));
    EXPECT_NE(error.reason.find("cannot be read"), std::string::npos);
}

TEST(NodeArchive, NumbersAreWholeDecimalTextsWithinTheMagnitude)
{
    const XmlLimits limits;
    // The bound of 100000 is itself allowed, with either sign, and 100000.5 is not. An exponent is
    // accepted as long as the result fits. Spaces, a plus sign, hexadecimal and a decimal comma
    // are refused, since the whole text has to be the number.
    const std::vector<std::pair<std::string, bool>> table = {
        {"0", true}, {"-100000", true}, {"100000", true}, {"12.5", true}, {"1e3", true},
        {"100000.5", false}, {"1e6", false}, {"nan", false}, {"inf", false}, {"-inf", false},
        {"", false}, {" 1", false}, {"1 ", false}, {"0x10", false}, {"+1", false}, {"1,5", false},
    };
    for (const auto& [text, accepted] : table) {
        double number = -1;
        EXPECT_EQ(qelcore::xml::ReadNumber(text, limits, number), accepted) << '"' << text << '"';
    }
}

}
}
