// Controls built from node archives through LoadControlsFromXml: the layout chosen (localised variant, debug
// folder), the bindings' node factory, and archives or names from outside that build nothing.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/DebugXMLResFolders.h"
#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/ui/NodeFactory.h"

#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qellua_tests {
namespace {

namespace fs = std::filesystem;
using qelui::ui::UI_Node;

// Wraps the node markup in the root element and version that the loader expects. The text goes in
// unescaped, so broken markup can be passed on purpose.
std::string Archive(const std::string& nodes) { return "<UINodeArchive version=\"1\">" + nodes + "</UINodeArchive>"; }

// A one-node archive whose root has the id.
std::string Marked(const std::string& id)
{
    // The id is pasted between quotes, so it must not hold a quote or other markup characters.
    return Archive("<node class=\"UI_SubView\" id=\"" + id + "\" rect=\"0 0 10 10\"/>");
}

void WriteFile(const fs::path& file, const std::string& text)
{
    // Missing parent folders are made first, since opening a stream does not create them. The
    // temporary stream closes at the end of its statement, so the text is on disk on return.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& file)
{
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, so a missing log shows up as a failed
    // search in the test and not here.
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// Gives each test its own folder on disk and helpers to add layouts to the application's resources
// and read back which one was built.
class ControlsFromXmlTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The folder is named after the running test, so tests do not see each other's files. It
        // is removed first because an aborted run may have left one behind.
        folder_ = fs::temp_directory_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        // Both are process-wide: later tests see no language and no debug folder.
        qelcore::Locale::Initialize(u"");
        // No test creates this subfolder, so lookups through the setting find nothing afterwards.
        qellua::ui::SetDebugXMLResFolder("app_resources", qelcore::filesupport::Dir(folder_ / "unset"));
        fs::remove_all(folder_);
        ControlsTest::TearDown();
    }

    void AddLayout(const std::u16string& name, const std::string& text)
    {
        // The resource name carries no extension; the type is a separate argument. The text is
        // stored as its raw bytes.
        app_->GetAppResourceManager()->AddResource(name, "xml", std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The id of the root the layout builds, "none" when there is none.
    std::string RootIdOf(const std::string& name)
    {
        // When the loader returns no value, c is nil and the result is 'none'. The name is pasted
        // into a Lua string literal, so Lua reads any backslash in it as an escape.
        return Eval("(function(c) return c and c:UI_GetNodeID() or 'none' end)(qc.LoadControlsFromXml('" + name +
                    "'))");
    }

    fs::path folder_;
};

TEST_F(ControlsFromXmlTest, AnAboutLayoutGivesTheNodesItsScriptLooksUpRootAtTheOriginAndShown)
{
    // The outer node is deliberately placed away from the origin and hidden, to show that the
    // loader overrides both. The nodes a script looks up lie at different depths below it.
    AddLayout(u"AboutLayout",
              Archive("<node class=\"UI_SubView\" rect=\"25 40 480 300\" hidden=\"true\">"
                      " <node class=\"UI_SubView\" id=\"root\" rect=\"0 0 480 300\">"
                      "  <node class=\"UI_StaticText\" id=\"title\" rect=\"20 20 440 24\" text=\"Vintar Profiler\" "
                      "fontSize=\"18\"/>"
                      "  <node class=\"UI_SubView\" id=\"creditsContainer\" rect=\"20 80 440 200\">"
                      "   <node class=\"UI_StaticText\" rect=\"0 0 440 18\" text=\"Ada Marsh\" fontSize=\"14\"/>"
                      "   <node class=\"UI_StaticText\" rect=\"0 18 440 18\" text=\"Bo Lindqvist\" fontSize=\"14\"/>"
                      "  </node>"
                      " </node>"
                      "</node>"));
    // The lookup is chained, so it also checks that a node found by id comes back as a control
    // that can be searched in turn.
    Run("about = qc.LoadControlsFromXml('AboutLayout') "
        "credits = about:GetDescendentByID('root'):GetDescendentByID('creditsContainer')");
    // Script children count from 1, so ChildGet(2) is the second credit line.
    EXPECT_EQ(Eval("credits:ChildSize() .. ' ' .. credits:ChildGet(2):GetLabelText()"), "2 Bo Lindqvist");
    EXPECT_EQ(Eval("about:GetDescendentByID('title'):GetLabelText()"), "Vintar Profiler");
    const UI_Node* about = ControlOf<UI_Node>("about");
    ASSERT_NE(about, nullptr);
    // The archive gives the root 25 40 480 300. Loading moves it to 0 0 and keeps the width and
    // height.
    const qelui::ui::RectF frame = about->UI_GetLocalRectF(true);
    EXPECT_EQ(std::vector<float>({frame.left, frame.top, frame.width, frame.height}),
              std::vector<float>({0, 0, 480, 300}));
    EXPECT_TRUE(about->UI_IsShown());
}

TEST_F(ControlsFromXmlTest, TheLocalisedVariantAndTheDebugFolderComeFirst)
{
    // The language has to be set before the layouts are loaded, as it makes up the "-fr_FR" part
    // of the names looked for.
    qelcore::Locale::Initialize(u"fr_FR");
    const fs::path xml = folder_ / "debug" / "xml";
    qellua::ui::SetDebugXMLResFolder("app_resources", qelcore::filesupport::Dir(folder_ / "debug"));
    AddLayout(u"Both", Marked("plain"));
    AddLayout(u"Both-fr_FR", Marked("french"));
    AddLayout(u"PlainOnly", Marked("plain"));
    AddLayout(u"Debugged", Marked("plain"));
    AddLayout(u"Debugged-fr_FR", Marked("french"));
    // The resources hold a French variant, so the name becomes Debugged-fr_FR, and the debug file
    // of that name wins over both resources and over the plain debug file.
    WriteFile(xml / "Debugged-fr_FR.xml", Marked("debug french"));
    WriteFile(xml / "Debugged.xml", Marked("debug plain"));
    AddLayout(u"DebugPlain", Marked("plain"));
    // There is no French resource here, so the name stays plain and the debug file of the plain
    // name replaces the resource.
    WriteFile(xml / "DebugPlain.xml", Marked("debug plain"));
    // Only in the debug folder under its localised name: the resources decide the name, so the plain one is built.
    AddLayout(u"NotLocalised", Marked("plain"));
    WriteFile(xml / "NotLocalised-fr_FR.xml", Marked("debug french"));
    // This name is in no resource at all, yet the debug file is still found under the plain name.
    WriteFile(xml / "DebugOnly.xml", Marked("debug only"));

    const std::pair<const char*, const char*> cases[] = {
        {"Both", "french"},           {"PlainOnly", "plain"},          {"Debugged", "debug french"},
        {"DebugPlain", "debug plain"}, {"NotLocalised", "plain"},        {"DebugOnly", "debug only"},
        {"Missing", "none"},
    };
    for (const auto& [name, root] : cases)
        EXPECT_EQ(RootIdOf(name), root) << name;
}

// Records what the installed factories are asked while a test watches.
std::vector<std::string>* asked = nullptr;

// Installs two factories that note each type they are asked for, as "1:" or "2:" and the type. The
// first makes FirstView, the second HostView.
void InstallRecordingFactories()
{
    // The static makes this happen once per process. The factories stay installed after the test,
    // so they must cope with asked being null.
    static const bool installed = [] {
        for (const char16_t* made : {u"FirstView", u"HostView"}) {
            const std::u16string makes(made);
            const std::string number = std::to_string(made[0] == u'F' ? 1 : 2);
            // Type and number are captured by value because the factory outlives the loop. A null
            // result means the type is not its own, and the next factory is asked.
            qellua::ui::InstallNodeFactoryFxn([makes, number](const std::u16string& type) -> qelui::ui::UI_NodeP {
                if (asked)
                    asked->push_back(number + ":" + qelcore::utility::UTF16to8(type));
                return type == makes ? new qelui::ui::UI_SubView : nullptr;
            });
        }
        return true;
    }();
    (void)installed;
}

TEST_F(ControlsFromXmlTest, TheBindingsOwnTypesAreNeverAskedOfInstalledFactoriesWhichAreAskedInOrder)
{
    InstallRecordingFactories();
    std::vector<std::string> calls;
    // The factories write through this pointer into a local vector, so it is set back to null
    // straight after loading, before the vector goes away.
    asked = &calls;
    AddLayout(u"Mixed", Archive("<node class=\"UI_SubView\">"
                                " <node class=\"LuaMultiColumnTree\"/>"
                                " <node class=\"LuaPictureButton\"/>"
                                " <node class=\"LuaStaticImage\"/>"
                                " <node class=\"LuaOverlaySubView\"/>"
                                " <node class=\"HostView\" id=\"host\"/>"
                                " <node class=\"FirstView\" id=\"first\"/>"
                                "</node>"));
    Run("mixed = qc.LoadControlsFromXml('Mixed')");
    asked = nullptr;
    // HostView is refused by the first factory and made by the second. FirstView is made by the
    // first, so the second is not asked. The toolkit's UI_SubView and the four Lua types do not
    // appear at all.
    EXPECT_EQ(calls, std::vector<std::string>({"1:HostView", "2:HostView", "1:FirstView"}));
    const UI_Node* mixed = ControlOf<UI_Node>("mixed");
    ASSERT_NE(mixed, nullptr);
    // Children keep the order of the archive. ChildGet counts from 0 here, unlike the script
    // method of the same name.
    ASSERT_EQ(mixed->ChildSize(), 6u);
    EXPECT_NE(dynamic_cast<qellua::ui::LuaMultiColumnTree*>(mixed->ChildGet(0)), nullptr);
    EXPECT_NE(dynamic_cast<qelui::controls::UI_PictureButton*>(mixed->ChildGet(1)), nullptr);
    EXPECT_NE(dynamic_cast<qelui::controls::UI_StaticImage*>(mixed->ChildGet(2)), nullptr);
    EXPECT_NE(dynamic_cast<qellua::ui::LuaOverlaySubView*>(mixed->ChildGet(3)), nullptr);
    EXPECT_EQ(Eval("mixed:GetDescendentByID('host') ~= nil and mixed:GetDescendentByID('first') ~= nil"), "true");
}

// Builds a chain of nodes, each the only child of the one before, so depth counts the levels of
// nodes without the archive element.
std::string Nested(int depth)
{
    std::string nodes;
    for (int level = 0; level < depth; ++level)
        nodes += "<node class=\"UI_SubView\">";
    for (int level = 0; level < depth; ++level)
        nodes += "</node>";
    return Archive(nodes);
}

// Builds a root with count children, so the archive holds count + 1 nodes: Flat(9998) makes 9999.
std::string Flat(int count)
{
    std::string nodes = "<node class=\"UI_SubView\">";
    for (int index = 0; index < count; ++index)
        nodes += "<node class=\"UI_SubView\"/>";
    return Archive(nodes + "</node>");
}

TEST_F(ControlsFromXmlTest, HostileArchivesBuildNothingAndAreLoggedWithFileLineAndReason)
{
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE UINodeArchive [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "]>" + Archive("<node class=\"UI_StaticText\" text=\"&c;\"/>");
    // The entity names a file outside the archive. The layout must build nothing, so no file
    // content can end up in a label.
    const std::string external = "<!DOCTYPE UINodeArchive [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                                 Archive("<node class=\"UI_StaticText\" text=\"&x;\"/>");
    const std::string good = Archive("<node class=\"UI_SubView\" id=\"a\" rect=\"0 0 10 10\"/>");
    // Each case breaks one thing. Huge is 20 MiB of spaces without a node, and 1e300 in FarRect is
    // a valid number far beyond what a float can hold. Unknown has a proper root with one unknown
    // child, which shows that the whole archive is refused and not just that child.
    const std::pair<const char16_t*, std::string> cases[] = {
        {u"Laughs", laughs},
        {u"External", external},
        {u"Deep", Nested(64)},
        {u"Many", Flat(10000)},
        {u"Huge", Archive(std::string(20 << 20, ' '))},
        {u"NanRect", "<UINodeArchive version=\"1\">\n<node class=\"UI_SubView\" rect=\"nan 0 1 1\"/></UINodeArchive>"},
        {u"FarRect", Archive("<node class=\"UI_SubView\" rect=\"0 0 1e300 1\"/>")},
        {u"Unknown", Archive("<node class=\"UI_SubView\"><node class=\"NoSuchClass\"/></node>")},
        {u"Truncated", good.substr(0, good.size() / 2)},
        {u"Empty", ""},
    };
    const fs::path log = folder_ / "log.txt";
    // The log goes to a file in the test's folder while the cases run. It is switched back below
    // because TearDown deletes the folder but does not touch this setting.
    qelcore::utility::SetConsoleLogFile(log);
    for (const auto& [name, text] : cases) {
        AddLayout(name, text);
        EXPECT_EQ(RootIdOf(qelcore::utility::UTF16to8(name)), "none");
    }
    qelcore::utility::SetConsoleLogFile({});
    const std::string logged = ReadFile(log);
    EXPECT_NE(logged.find("NanRect.xml:2: rect must be"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Laughs.xml:1: "), std::string::npos) << logged;
    // The limits are not off by one: one level and one node fewer build.
    AddLayout(u"DeepEnough", Nested(63));
    // The names are loaded after the refused ones, so this also shows that a refusal does not stop
    // later layouts from building.
    AddLayout(u"ManyEnough", Flat(9998));
    EXPECT_EQ(Eval("qc.LoadControlsFromXml('DeepEnough') ~= nil and qc.LoadControlsFromXml('ManyEnough') ~= nil"),
              "true");
}

TEST_F(ControlsFromXmlTest, NamesThatAreNoResourceNamesBuildNothingEvenWhereAFileWouldBeFound)
{
    qellua::ui::SetDebugXMLResFolder("app_resources", qelcore::filesupport::Dir(folder_ / "debug"));
    // The files really exist where the names below would lead if they were simply joined to the
    // xml folder, so "none" cannot come from a missing file. "..xml" is what the name "." gives
    // with its extension, and "...xml" is what ".." gives.
    WriteFile(folder_ / "debug" / "xml" / "Dialog.xml", Marked("dialog"));
    WriteFile(folder_ / "debug" / "Outside.xml", Marked("outside"));
    WriteFile(folder_ / "debug" / "xml" / "sub" / "Inner.xml", Marked("inner"));
    WriteFile(folder_ / "debug" / "xml" / "..xml", Marked("dots"));
    WriteFile(folder_ / "debug" / "xml" / "...xml", Marked("dots"));
    // Shows first that the debug folder is in use; without that, the refusals below would prove
    // nothing.
    ASSERT_EQ(RootIdOf("Dialog"), "dialog");
    // Two readers take the backslashes away, C++ and then Lua: the second name arrives as
    // ..\Outside, and the fourth as Dialog followed by a zero byte. Cut at that byte it would read
    // Dialog, which exists, so the full length has to be checked.
    for (const char* name : {"../Outside", "..\\\\Outside", "sub/Inner", "Dialog\\0", ".", "..", ""})
        EXPECT_EQ(RootIdOf(name), "none") << name;
    // A missing name is a script error, unlike a refused name, which gives no control and raises
    // nothing.
    EXPECT_NE(Error("qc.LoadControlsFromXml()"), "");
}

}
}
