// Alerts, the input box and their silence, the application language, and addresses handed to the browser.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/services/AlertSilence.h"

#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/utility/LaunchURL.h"

namespace qellua_tests {

namespace {

namespace qd = qelui::dialogs;

// Puts a responder in place of real dialogs: each request is recorded in asked_ and answered with
// answer_, so a test sets the user's reply first and then looks at what was asked.
class AlertTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("A = require 'qellua.uisupport.Alert'");
        // answer_ is read when a dialog is asked for, not now, so a test may change it between two
        // calls.
        qd::SetDialogResponder([this](const qd::DialogRequest& request) {
            asked_.push_back(request);
            return answer_;
        });
    }
    void TearDown() override
    {
        // The responder holds this fixture's address and would outlive it, and the silence setting
        // is shared as well; both are reset so that the next test starts with neither.
        qd::SetDialogResponder({});
        SetAlertsAreSilent(false);
        BindingsTest::TearDown();
    }

    std::vector<qd::DialogRequest> asked_;
    qd::DialogAnswer answer_;
};

}

TEST_F(AlertTest, AlertsShowWithTheirArgumentsAndAnswerTheButtonPressed)
{
    answer_.accepted = true;
    answer_.response = 5;
    EXPECT_EQ(Eval("A.ShowNote('Title', 'Message')"), "true");
    EXPECT_EQ(Eval("A.ShowStop('Stop', 'Why')"), "true");
    EXPECT_EQ(Eval("A.ShowCaution('Careful', 'Now')"), "true");
    // The responder's 5 comes back to the script unchanged, and 5 is the module's ResponseNo.
    EXPECT_EQ(Eval("A.Show(A.TypeYesNo, A.IconQuestion, 'Ask', 'Sure?') == A.ResponseNo"), "true");
    ASSERT_EQ(asked_.size(), 4u);
    EXPECT_EQ(asked_[0].title, u"Title");
    EXPECT_EQ(asked_[0].message, u"Message");
    // The icon numbers tell the three calls apart: note 4, stop 1, caution 3. The question icon
    // asked for by name below is 2.
    EXPECT_EQ(asked_[0].alertIcon, 4);
    EXPECT_EQ(asked_[1].alertIcon, 1);
    EXPECT_EQ(asked_[2].alertIcon, 3);
    EXPECT_EQ(asked_[3].alertType, 4);
    EXPECT_EQ(asked_[3].alertIcon, 2);
    // Closed without a button: the alert's last button.
    answer_.accepted = false;
    // answer_.response is still 5, the value of ResponseNo, so getting ResponseCancel shows that
    // the response is ignored once accepted is false.
    EXPECT_EQ(Eval("A.Show(A.TypeYesNoCancel, A.IconNone, 'Ask', 'Sure?') == A.ResponseCancel"), "true");
    EXPECT_EQ(Eval("A.Show(A.TypeYesNo, A.IconNone, 'Ask', 'Sure?') == A.ResponseNo"), "true");
}

TEST_F(AlertTest, WrongArgumentCountsAndSilenceShowNothing)
{
    // Set so that a dialog shown by mistake would be answered and recorded, and then caught by the
    // check that asked_ is empty.
    answer_.accepted = true;
    answer_.response = 4;
    // select('#', ...) counts results, so "0" means that nothing at all came back, which tostring
    // could not tell from a nil.
    EXPECT_EQ(Eval("select('#', A.ShowNote('Title', 'Message', 'extra'))"), "0");
    EXPECT_EQ(Eval("select('#', A.ShowStop('Title'))"), "0");
    EXPECT_EQ(Eval("select('#', A.Show(0, 0, 'Title'))"), "0");
    EXPECT_EQ(Eval("select('#', A.SimpleInputBox('Title', 'Prompt'))"), "0");
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(GetAlertsAreSilent());
    SetAlertsAreSilent(true);
    EXPECT_TRUE(GetAlertsAreSilent());
    // A caller comparing with ResponseYes takes the other branch.
    EXPECT_EQ(Eval("A.Show(A.TypeYesNo, A.IconQuestion, 'Ask', 'Sure?') == A.ResponseYes"), "false");
    // The sum is 0 only if neither call returns anything. Both have the right number of arguments
    // here, so it is the silence that stops them.
    EXPECT_EQ(Eval("select('#', A.ShowNote('T', 'M')) + select('#', A.SimpleInputBox('T', 'P', 'x'))"), "0");
    EXPECT_TRUE(asked_.empty());
}

TEST_F(AlertTest, TheInputBoxAnswersTheTextOrFalseAlone)
{
    answer_.accepted = true;
    answer_.text = u"typed \u00e9";
    // The box is asked twice, once for each result. The boolean goes through tostring because
    // table.concat takes only strings and numbers. U+00E9 comes back as the UTF-8 bytes C3 A9.
    EXPECT_EQ(Eval("table.concat({tostring(select(1, A.SimpleInputBox('Name', 'Enter', 'initial'))), "
                   "select(2, A.SimpleInputBox('Name', 'Enter', 'initial'))}, ' ')"),
              "true typed \xc3\xa9");
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back().kind, qd::DialogKind::InputBox);
    EXPECT_EQ(asked_.back().message, u"Enter");
    EXPECT_EQ(asked_.back().name, u"initial");
    answer_.accepted = false;
    // Joins the result count and the value: "1false" means one result, false, with no nil text
    // after it.
    EXPECT_EQ(Eval("select('#', A.SimpleInputBox('Name', 'Enter', 'initial')) .. tostring(A.SimpleInputBox('N', 'E', 'i'))"),
              "1false");
}

TEST_F(BindingsTest, LocaleAnswersTheApplicationLanguage)
{
    qelcore::Locale::Initialize(u"de_DE");
    EXPECT_EQ(Eval("require('qellua.qelLocale').ApplicationLanguage()"), "de_DE");
    // The require in the line before must come first: loading the module is what sets the global
    // qelLocale, which holds the same function.
    EXPECT_EQ(Eval("qelLocale.ApplicationLanguage == require('qellua.qelLocale').ApplicationLanguage"), "true");
    // The locale is not part of the fixture, so it is initialised again to keep de_DE out of later
    // tests.
    qelcore::Locale::Initialize(u"");
}

TEST_F(BindingsTest, OnlyLaunchableAddressesReachTheLauncherUnchanged)
{
    std::vector<std::u16string> launched;
    // Takes the place of the real launcher, so no browser opens. It refers to the local vector,
    // which is why it must be unset before the test returns.
    qelui::utility::SetURLLauncher([&](const std::u16string& url) { launched.push_back(url); });
    struct Case {
        const char* address;
        bool launched;
    };
    // Web and mail addresses pass. Local paths, other schemes, a scheme with no host and the empty
    // address must not reach the launcher.
    const Case cases[] = {
        {"https://example.com/path?q=1#top", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"https://example.com/caf\xc3\xa9", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"ftp://example.com/", false},
        {"", false},
    };
    Run("L = require 'qellua.OSLaunchUtils'");
    for (const Case& row : cases) {
        launched.clear();
        // The address is pasted into a single-quoted Lua string, so a new row must not contain a
        // quote or a backslash.
        Run(std::string("L.OpenURLInDefaultBrowser('") + row.address + "')");
        if (row.launched)
            EXPECT_EQ(launched, std::vector<std::u16string>{qelcore::utility::UTF8to16(row.address)}) << row.address;
        else
            EXPECT_TRUE(launched.empty()) << row.address;
    }
    qelui::utility::SetURLLauncher({});
}

}
