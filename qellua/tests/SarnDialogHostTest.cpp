// The described dialog host: the standard actions and the result, loading, parsing, titling and running, and a
// layout that cannot be solved; its script face's stack and userdata checks.
#include "qellua/sarn/LuaSarnDialog.h"
#include "qellua/tests/BindingsFixture.h"

#include "toolkit/qelui/ui/UI_Dialog.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using qel::lua::sarn::SarnDialog;

// Puts a description file into the system's temporary directory and returns its path in the form
// the dialog constructors take. The path depends on the name alone, so writing the same name again
// replaces the earlier text.
std::u16string WriteDescription(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before a dialog can open it.
    std::ofstream(path) << text;
    return path.u16string();
}

const char* const kDialog = R"(<dialog title="Own title" hm="4"><row><label text="A"/><button name="ok" text="OK"
  action="do_ok"/></row></dialog>)";

// A dialog that counts its calls; with closeWith set, its set-up posts that action for the modal run.
class CountingDialog : public SarnDialog {
public:
    explicit CountingDialog(const std::u16string& path) : SarnDialog(nullptr, path, nullptr) {}

    // The count goes up before it is compared, so the answer is always true and the run goes on to
    // the next step.
    bool InitControls() override { return ++controlsSetUp > 0; }
    void InitDialog() override
    {
        ++initialised;
        // An empty titleAtInit leaves the title alone, so the line below then records what the
        // description supplied.
        if (!titleAtInit.empty())
            SetTitle(titleAtInit);
        title = GetDialogNode()->UI_GetTitle();
        // A zero delay fires only once an event loop runs, so the action arrives inside the modal
        // run and not during set-up. closeWith is read when the timer fires.
        QTimer::singleShot(0, &timerContext, [this] { HandleActionCallback(closeWith, {}); });
    }
    bool ValidateAndCommit() override { return valid; }
    void OnHelp() override { ++helped; }

    int controlsSetUp = 0, initialised = 0, helped = 0;
    bool valid = true;
    morvane::name_t closeWith = "do_ok";
    std::u16string titleAtInit, title;
    // Takes a posted close that never ran along with the dialog.
    QObject timerContext;
};

TEST(SarnDialogHost, StandardActionsSetTheResultAndOthersChangeNothing)
{
    // The path is never opened here: nothing runs the dialog, the test hands it actions directly.
    const boost::intrusive_ptr<CountingDialog> dialog(new CountingDialog(u"unused"));
    dialog->valid = false;
    dialog->HandleActionCallback("do_ok", {});
    EXPECT_EQ(dialog->GetResult(), 0);
    dialog->valid = true;
    // A name interned from a run-time string has to select the same action as one made from a
    // literal.
    dialog->HandleActionCallback(morvane::name_t::intern(std::string("do_ok")), {});
    EXPECT_EQ(dialog->GetResult(), 1);
    // The result stands at 1 here, so either of these two actions resetting it would show below.
    dialog->HandleActionCallback("apply", {});
    dialog->HandleActionCallback("do_help", {});
    EXPECT_EQ(dialog->GetResult(), 1);
    EXPECT_EQ(dialog->helped, 1);
    // Cancelling must take the result from 1 back to 0 even while validation refuses.
    dialog->valid = false;
    dialog->HandleActionCallback("do_cancel", {});
    EXPECT_EQ(dialog->GetResult(), 0);
}

TEST(SarnDialogHost, RunsTwiceTitledAndClosedByItsActions)
{
    const boost::intrusive_ptr<CountingDialog> dialog(new CountingDialog(WriteDescription("host.xml", kDialog)));
    // An empty title set before the run does not replace the one in the description.
    dialog->SetTitle(u"");
    EXPECT_TRUE(dialog->RunDialog());
    EXPECT_EQ(dialog->title, u"Own title");
    EXPECT_EQ(dialog->GetResult(), 1);
    dialog->titleAtInit = u"Given title";
    dialog->closeWith = "do_cancel";
    // The return value says that the dialog ran, not how it was closed: it is true for this
    // cancelled run too. The same object runs again, and the counts of 2 below show that each run
    // sets up its controls and initialises afresh.
    EXPECT_TRUE(dialog->RunDialog());
    EXPECT_EQ(dialog->title, u"Given title");
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_EQ(dialog->controlsSetUp, 2);
    EXPECT_EQ(dialog->initialised, 2);
    EXPECT_FALSE(dialog->GetDialogNode()->UI_IsShown());
}

TEST(SarnDialogHost, FailsWithoutShowingForMissingBadAndUnsolvableDescriptions)
{
    // Nothing here writes this file, so the case relies on the temporary directory holding none of
    // that name.
    const std::u16string missing = (std::filesystem::temp_directory_path() / "absent.xml").u16string();
    const std::u16string bad = WriteDescription("bad.xml", "<dialog><slider/></dialog>");
    // A trailing item before a leading one in a row cannot be placed.
    const std::u16string unsolvable =
        WriteDescription("unsolvable.xml", R"(<dialog><row><spacer w="5" ha="trailing"/><spacer w="5"/></row></dialog>)");
    for (const std::u16string& path : {missing, bad, unsolvable}) {
        const boost::intrusive_ptr<CountingDialog> dialog(new CountingDialog(path));
        EXPECT_FALSE(dialog->RunDialog());
        EXPECT_EQ(dialog->GetResult(), 0);
    }
    const boost::intrusive_ptr<CountingDialog> dialog(new CountingDialog(unsolvable));
    EXPECT_FALSE(dialog->RunDialog());
    // The layout fails only after InitDialog has run, so the close it posted is still pending when
    // the dialog goes.
    EXPECT_EQ(dialog->initialised, 1);
    EXPECT_FALSE(dialog->GetDialogNode()->UI_IsShown());
}

// A script dialog whose set-up posts OK for the modal run.
class ClosingLuaDialog : public qel::lua::sarn::LuaSarnDialog {
public:
    using LuaSarnDialog::LuaSarnDialog;

    void InitDialog() override
    {
        QTimer::singleShot(0, &timerContext, [this] { HandleActionCallback("do_ok", {}); });
    }

    // The timer's callback is tied to this member, so a close still pending is dropped when the
    // dialog is destroyed.
    QObject timerContext;
};

using SarnDialogModule = qellua_tests::BindingsTest;

TEST_F(SarnDialogModule, AFailedInitializeLeavesTheCallersStackAsItWas)
{
    Run("handlers = {initialize = function() error('not set up') end,"
        "            on_do_ok = function(dialog, action) seen = action return true end}");
    // Starting from an empty stack fixes the positions: "path" is at 1 and the handler table at 2,
    // the index given to the constructor below. DoModal has to leave exactly these two.
    lua_settop(L, 0);
    lua_pushstring(L, "path");
    lua_getglobal(L, "handlers");
    const boost::intrusive_ptr<ClosingLuaDialog> dialog(
        new ClosingLuaDialog(nullptr, WriteDescription("script.xml", kDialog), nullptr, L, 2));
    EXPECT_TRUE(dialog->DoModal(L));
    EXPECT_EQ(lua_gettop(L), 2);
    // The error in initialize does not stop the run: on_do_ok is still called and its true lets
    // the dialog end with 1.
    EXPECT_EQ(dialog->GetResult(), 1);
    EXPECT_EQ(Eval("seen"), "do_ok");
}

TEST_F(SarnDialogModule, MethodsGiveNothingForValuesThatAreNoDialog)
{
    // Registers the module and the metatable, which the test then takes from the registry to call
    // its methods on foreign values.
    qel::lua::sarn::LuaSarnDialog::InitLua(L);
    lua_settop(L, 0);
    Run("methods = debug.getregistry()['Sarn.SarnDialog']");
    EXPECT_EQ(Eval("type(SarnDialog.doSarnDialog)"), "function");
    // Counting with select tells no result from a nil result. The three values differ in kind: a
    // userdata of another type, a plain table and a userdata without a metatable.
    EXPECT_EQ(Eval("select('#', methods.getControl(io.stdout, 'ok'))"), "0");
    EXPECT_EQ(Eval("select('#', methods.getControl({}, 'ok'))"), "0");
    EXPECT_EQ(Eval("select('#', methods.setTitle(newproxy(), 'title'))"), "0");
    // A missing control name is still an argument error, even when the first value is no dialog.
    EXPECT_NE(Error("methods.getControl(io.stdout)").find("bad argument"), std::string::npos);
}

}
