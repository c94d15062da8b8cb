// Alerts on QMessageBox, answered by the dialog responder when one is set.
#include "toolkit/kirn/uisupport/Alert.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"

#include <QMessageBox>

#include <utility>
#include <vector>

namespace kirn::uisupport {

using qelcore::utility::ToQString;

namespace {

using Buttons = std::vector<std::pair<QMessageBox::StandardButton, int32_t>>;

// Maps an alert type to buttons paired with their responses, then lets the dialog responder answer
// or, when it does not, runs a modal QMessageBox with those buttons. The order in each list
// matters: the last button is the one that closing the box, or an answer that was not accepted,
// stands for. The note, stop and caution helpers are OK-only alerts that differ in their icon and
// go through the same path.
Buttons buttonsOf(int32_t type)
{
    switch (type) {
    case Alert::kTypeOkCancel: return {{QMessageBox::Ok, Alert::kResponseOk}, {QMessageBox::Cancel, Alert::kResponseCancel}};
    case Alert::kTypeAbortRetryIgnore:
        return {{QMessageBox::Abort, Alert::kResponseAbort}, {QMessageBox::Retry, Alert::kResponseRetry},
                {QMessageBox::Ignore, Alert::kResponseIgnore}};
    case Alert::kTypeYesNoCancel:
        return {{QMessageBox::Yes, Alert::kResponseYes}, {QMessageBox::No, Alert::kResponseNo},
                {QMessageBox::Cancel, Alert::kResponseCancel}};
    case Alert::kTypeYesNo: return {{QMessageBox::Yes, Alert::kResponseYes}, {QMessageBox::No, Alert::kResponseNo}};
    case Alert::kTypeRetryCancel:
        return {{QMessageBox::Retry, Alert::kResponseRetry}, {QMessageBox::Cancel, Alert::kResponseCancel}};
    // An unknown type also gets OK, so the list is never empty and taking its last entry is valid.
    default: return {{QMessageBox::Ok, Alert::kResponseOk}};
    }
}

QMessageBox::Icon iconOf(int32_t icon)
{
    switch (icon) {
    case Alert::kIconStop: return QMessageBox::Critical;
    case Alert::kIconQuestion: return QMessageBox::Question;
    case Alert::kIconCaution: return QMessageBox::Warning;
    case Alert::kIconNote: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Each step may be missing, for instance before the application has a workspace; the result is
// then null and the box is shown without a parent.
QWidget* mainWindow()
{
    app::App* application = app::App::GetApp();
    workspace::Workspace* workspace = application ? application->GetWorkspace() : nullptr;
    qelworkspace::workspace::TopLevelWindow* window = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    return window ? static_cast<QWidget*>(window->GetWindowNode()->GetPlatformWindow()) : nullptr;
}

}

void Alert::ShowNote(const std::u16string& title, const std::u16string& message) { Show(kTypeOk, kIconNote, title, message); }

void Alert::ShowStop(const std::u16string& title, const std::u16string& message) { Show(kTypeOk, kIconStop, title, message); }

void Alert::ShowCaution(const std::u16string& title, const std::u16string& message)
{
    Show(kTypeOk, kIconCaution, title, message);
}

int32_t Alert::Show(int32_t type, int32_t icon, const std::u16string& title, const std::u16string& message)
{
    const Buttons buttons = buttonsOf(type);
    qelui::dialogs::DialogRequest request;
    request.kind = qelui::dialogs::DialogKind::Alert;
    request.title = title;
    request.message = message;
    request.alertType = type;
    request.alertIcon = icon;
    qelui::dialogs::DialogAnswer answer;
    // An accepted response is returned as it is, without checking that the type offers it. One
    // that was not accepted becomes the last button's: for yes and no, kResponseNo.
    if (qelui::dialogs::AskDialogResponder(request, answer))
        return answer.accepted ? answer.response : buttons.back().second;
    QMessageBox box(iconOf(icon), ToQString(title), ToQString(message), QMessageBox::NoButton, mainWindow());
    for (const auto& button : buttons)
        box.addButton(button.first);
    // Names the button explicitly so that Escape agrees with the fallback below; for abort, retry
    // and ignore that is Ignore.
    box.setEscapeButton(buttons.back().first);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& button : buttons) {
        if (button.first == clicked)
            return button.second;
    }
    // Reached when the clicked button matches no pair, as when none was clicked.
    return buttons.back().second;
}

}
