// The base of described dialogs: description read, dialog built and set up, actions passed to the handler.
#include "toolkit/qeltollusarn/UI_Sarn.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qeltollusarn/SarnBuilder.h"

#include <iterator>

namespace qeltollusarn {
namespace {

// Reads at most limit + 1 bytes, so that a longer description is refused without being read whole.
std::string ReadAtMost(std::istream& in, std::size_t limit)
{
    // The extra byte tells a description of exactly the limit from a longer one, which then
    // exceeds the reader's maxBytes.
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}

UI_Sarn::UI_Sarn(qelui::vellam::SupplierInterface* supplier, qelui::ui::UI_NodeP owner)
    : supplier_(supplier), owner_(std::move(owner))
{
}

UI_Sarn::~UI_Sarn() = default;

UI_QELSarnRoot* UI_Sarn::ParseSarnScript(std::istream& description, const std::shared_ptr<morvane::sheet_t>&,
                                         const std::shared_ptr<morvane::sheet_t>&)
{
    const std::string bytes = ReadAtMost(description, qelcore::xml::XmlLimits{}.maxBytes);
    ViewDescription top;
    qelcore::xml::XmlError error;
    // A short description ends in eof and fail, which is normal here; only bad() means a read
    // error.
    if (description.bad() || !ReadDescription(bytes, descriptionName_, top, error)) {
        if (description.bad())
            error = {descriptionName_, 0, "cannot be read"};
        qelcore::utility::WriteConsoleLogLine("dialog description " + error.Text());
        return nullptr;
    }
    // The callback captures this object, so it must outlive the root or at least any action the
    // root can still send.
    std::unique_ptr<UI_QELSarnRoot> root =
        BuildDialog(top, supplier_, owner_.get(), [this](morvane::name_t action, const morvane::any_regular_t& value) {
            SendAction(action, value);
        });
    // Set before SetupControls, so that an override can already find controls with GetUINodePtr.
    current_ = root.get();
    currentLife_ = root->Watched();
    SetupControls();
    // The caller now owns the root and frees it with Release.
    return root.release();
}

void UI_Sarn::Release(UI_QELSarnRoot* root) { delete root; }

qelui::ui::UI_NodeP UI_Sarn::GetUINodePtr(const std::string& name) const
{
    // current_ is a plain pointer that dangles once its root is deleted, so the life token must be
    // checked before it is used.
    if (currentLife_.expired())
        return {};
    return current_->FindControl(name);
}

void UI_Sarn::SendAction(morvane::name_t action, const morvane::any_regular_t& value) const
{
    // Looked up for each action, so a handler set after the dialog was built still gets them; with
    // none set, the action is dropped.
    if (handler_)
        handler_(action, value);
}

}
