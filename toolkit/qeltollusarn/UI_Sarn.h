// The base of described dialogs: reads a description into a built dialog, tells the dialog's actions to one
// handler and finds its controls by name.
#pragma once

#include "toolkit/qeltollusarn/SarnTypes.h"
#include "toolkit/qeltollusarn/UI_QELSarnRoot.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace qeltollusarn {

class UI_Sarn {
public:
    using ActionHandler = std::function<void(morvane::name_t action, const morvane::any_regular_t& value)>;

    // owner: the node whose window owns the dialogs; may be empty.
    UI_Sarn(qelui::vellam::SupplierInterface* supplier, qelui::ui::UI_NodeP owner);
    // A copy would share the built dialog it finds controls in.
    UI_Sarn(const UI_Sarn&) = delete;
    UI_Sarn& operator=(const UI_Sarn&) = delete;
    virtual ~UI_Sarn();

    // Reads the description (at most 1 MiB), builds its dialog and sets its controls up (SetupControls). Null when
    // the description cannot be used; the fault is logged as "FILE:LINE: REASON". The sheets are not read.
    UI_QELSarnRoot* ParseSarnScript(std::istream& description, const std::shared_ptr<morvane::sheet_t>& layoutSheet,
                                    const std::shared_ptr<morvane::sheet_t>& modelSheet);
    // The file faults are logged with.
    void SetDescriptionName(std::string name) { descriptionName_ = std::move(name); }
    void SetActionHandler(ActionHandler handler) { handler_ = std::move(handler); }
    // Frees a root and the dialog it built; null does nothing.
    static void Release(UI_QELSarnRoot* root);
    // The control of that name in the dialog built last; empty when there is none.
    qelui::ui::UI_NodeP GetUINodePtr(const std::string& name) const;

    virtual void SetupControls() {}
    virtual void Destruction() {}
    virtual void SetupPostCloseCallback() {}
    virtual qelui::ui::UI_NodeP ProvideNode() { return {}; }

private:
    void SendAction(morvane::name_t action, const morvane::any_regular_t& value) const;

    qelui::vellam::SupplierInterface* supplier_;
    qelui::ui::UI_NodeP owner_;
    ActionHandler handler_;
    std::string descriptionName_ = "(description)";
    // The dialog built last, while it lives.
    UI_QELSarnRoot* current_ = nullptr;
    std::weak_ptr<const void> currentLife_;
};

}
