// A modal dialog whose controls and layout come from a description file: the standard actions routed to
// overridable operations, the window titled, the layout solved and the dialog run.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qeltollusarn/UI_Sarn.h"

#include <memory>
#include <string>

namespace qelworkspace::workspace {
class Workspace;
}

namespace qel::lua::sarn {

class SarnDialog : public qeltollusarn::UI_Sarn, public qelcore::utility::RefCountedObject {
public:
    // parent is not used; the dialog is owned by the workspace's main window when there is one.
    SarnDialog(const qelui::ui::UI_NodeP& parent, const std::u16string& descriptionPath,
               qelworkspace::workspace::Workspace* workspace);
    // Two copies would release one parsed dialog.
    SarnDialog(const SarnDialog&) = delete;
    SarnDialog& operator=(const SarnDialog&) = delete;
    ~SarnDialog() override;

    // Reads the description, builds, lays out and runs the dialog until it closes. False when the file cannot be
    // read, the description cannot be used or laid out, or the run failed.
    bool RunDialog();
    // An empty title keeps the description's; a built dialog takes a new one at once and is laid out again.
    void SetTitle(const std::u16string& title);
    void Relayout();
    // Ends the running dialog with OK when the result is 1, else with Cancel.
    void CloseDialog();
    boost::intrusive_ptr<qelui::ui::UI_Dialog> GetDialogNode() const;
    // The dialog the layout's top view lies in.
    boost::intrusive_ptr<qelui::ui::UI_Dialog> GetLayoutParentDialog() const;
    // 1 after OK, 0 after Cancel.
    std::int32_t GetResult() const { return result_; }

    void SetupControls() override;
    qelui::ui::UI_NodeP ProvideNode() override { return {}; }

    virtual bool InitControls() = 0;
    virtual void ConnectControls() {}
    // After a successful parse, before the layout is solved.
    virtual void InitDialog() {}
    virtual bool ValidateAndCommit() { return true; }
    virtual std::int32_t QueryOption() { return 0; }
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp() {}
    // "do_ok", "do_cancel" and "do_help" reach OnOK, OnCancel and OnHelp; other actions change nothing.
    virtual void HandleActionCallback(morvane::name_t action, const morvane::any_regular_t& value);

private:
    void ReleaseRoot();
    void ApplyTitle();

    qeltollusarn::UI_QELSarnRoot* root_ = nullptr;
    std::int32_t result_ = 0;
    std::u16string descriptionPath_;
    std::u16string title_;
    std::shared_ptr<morvane::sheet_t> sheet_;
};

}
