// Type names of custom clipboard data, and popup menus, alerts and error reports answered by the responder.
#include "toolkit/kirn/uisupport/Alert.h"
#include "toolkit/kirn/uisupport/ErrorReporting.h"
#include "toolkit/qelui/datatransfer/DataTransfer.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/utility/OSMenu.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace toolkit_tests {
namespace {

using namespace qelui::dialogs;

// Checks the type names given to clipboard data, then replaces the user with a function that
// answers dialogs. Menus, alerts and error reports hand that responder a DialogRequest and turn
// its DialogAnswer into their own result. The responder is shared by the process and refers to a
// test's local variables in places, so each test that sets one clears it before it ends. Error
// interpreters form a list that is asked in the order of registration.
TEST(ServiceResponders, CustomTypeNamesBecomeValidMimeTypes)
{
    // A name with a slash passes unchanged, and HTML Format has a type of its own, matched with
    // regard to case. Other names get the prefix application/x-, with a dash for each byte that
    // isn't a letter, digit, dot, plus or dash. The é is two bytes in UTF-8, hence two dashes.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"text/plain;charset=utf-8", "text/plain;charset=utf-8"},
        {u"text/uri-list", "text/uri-list"},
        {u"HTML Format", "text/html"},
        {u"vintar-rows", "application/x-vintar-rows"},
        {u"Vintar Cells", "application/x-Vintar-Cells"},
        {u"a.b+c-d_e;f=g", "application/x-a.b+c-d-e-f-g"},
        {u"caf\u00e9", "application/x-caf--"},
        {u"html format", "application/x-html-format"},
    };
    for (const auto& [name, mime] : cases)
        EXPECT_EQ(qelui::datatransfer::MimeTypeOf(name), mime);
}

TEST(ServiceResponders, PopupAndContextMenusAskTheResponderOnlyWhenTheyHaveItems)
{
    std::vector<DialogKind> kinds;
    DialogAnswer reply;
    SetDialogResponder([&](const DialogRequest& request) {
        kinds.push_back(request.kind);
        // Would also fail if the empty menu below reached the responder.
        EXPECT_EQ(request.menu->Size(), 2);
        return reply;
    });
    qelui::utility::OSMenuP menu = qelui::utility::CreateOSMenu();
    // With no items the answer is 0 at once; the list of kinds at the end has no entry for this
    // call.
    EXPECT_EQ(qelui::utility::UI_DoPopupMenu(menu, nullptr, {}), 0);
    menu->AppendItem(u"One", 1);
    menu->AppendItem(u"Two", 2);
    reply.accepted = true;
    reply.response = 2;
    EXPECT_EQ(qelui::utility::UI_DoPopupMenu(menu, nullptr, {}), 2);
    // The response is still 2 here, but it counts only in an accepted answer, so the result is 0.
    reply.accepted = false;
    EXPECT_EQ(qelui::utility::UI_DoContextMenu(menu, nullptr, {}), 0);
    EXPECT_EQ(kinds, (std::vector<DialogKind>{DialogKind::PopupMenu, DialogKind::ContextMenu}));
    SetDialogResponder({});
}

TEST(ServiceResponders, AnAlertClosedWithoutAButtonAnswersItsLastButton)
{
    using kirn::uisupport::Alert;
    // A default answer names no button, as when the alert is just closed.
    SetDialogResponder([](const DialogRequest&) { return DialogAnswer(); });
    // The expected button is the last one in the type's name: Ignore for AbortRetryIgnore, No for
    // YesNo.
    const std::pair<int32_t, int32_t> cases[] = {
        {Alert::kTypeOk, Alert::kResponseOk},           {Alert::kTypeOkCancel, Alert::kResponseCancel},
        {Alert::kTypeAbortRetryIgnore, Alert::kResponseIgnore}, {Alert::kTypeYesNoCancel, Alert::kResponseCancel},
        {Alert::kTypeYesNo, Alert::kResponseNo},        {Alert::kTypeRetryCancel, Alert::kResponseCancel},
    };
    for (const auto& [type, response] : cases)
        EXPECT_EQ(Alert::Show(type, Alert::kIconNone, u"Title", u"Message"), response) << type;
    SetDialogResponder({});
}

TEST(ServiceResponders, AnErrorReportIsAStopAlertAndSaysSoWhileItShows)
{
    using kirn::uisupport::Alert;
    std::vector<DialogRequest> requests;
    bool showing = false;
    SetDialogResponder([&](const DialogRequest& request) {
        requests.push_back(request);
        // Has to be read here, as the flag is set only while the alert is up; the last check finds
        // it off again.
        showing = kirn::uisupport::ExecutingDeferredReportError();
        return DialogAnswer();
    });
    kirn::uisupport::ReportError(u"Oops!\n");
    // An empty message shows nothing, so the count below stays at one.
    kirn::uisupport::ReportError(u"");
    SetDialogResponder({});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, DialogKind::Alert);
    EXPECT_EQ(requests[0].alertType, Alert::kTypeOk);
    EXPECT_EQ(requests[0].alertIcon, Alert::kIconStop);
    EXPECT_EQ(requests[0].message, u"Oops!\n");
    EXPECT_TRUE(showing);
    EXPECT_FALSE(kirn::uisupport::ExecutingDeferredReportError());
}

TEST(ServiceResponders, ErrorInterpretersAreAskedInTurnUntilOneKnowsTheException)
{
    using kirn::uisupport::InterpretError;
    std::u16string text = u"untouched";
    // Must come before the registrations below: the second interpreter accepts every exception.
    EXPECT_FALSE(InterpretError(std::runtime_error("plain"), text));
    kirn::uisupport::RegisterErrorInterpreter([](const std::exception& error, std::u16string& out) {
        // Returning false passes the exception on to the next interpreter.
        if (!dynamic_cast<const std::logic_error*>(&error))
            return false;
        out = u"logic";
        return true;
    });
    // Accepts everything, so it has to be registered last; placed first, it would answer for logic
    // errors too.
    kirn::uisupport::RegisterErrorInterpreter([](const std::exception&, std::u16string& out) {
        out = u"anything";
        return true;
    });
    // std::invalid_argument derives from std::logic_error, so the first interpreter answers; the
    // runtime_error below falls through to the second.
    EXPECT_TRUE(InterpretError(std::invalid_argument("x"), text));
    EXPECT_EQ(text, u"logic");
    EXPECT_TRUE(InterpretError(std::runtime_error("y"), text));
    EXPECT_EQ(text, u"anything");
}

}
}
