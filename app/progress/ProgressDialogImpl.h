// The progress monitor that the user sees: the toolkit's modal progress dialog with Cancel.
#pragma once

#include "panels/BaseProgressMonitorImpl.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace qelui::ui {
class UI_ProgressDialog;
}

namespace pelisca {

// Modal from its construction to its destruction, over the main window when there is one.
class ProgressDialogImpl final : public panels::BaseProgressMonitorImpl {
public:
    ProgressDialogImpl(const std::u16string& title, const std::u16string& text);
    ~ProgressDialogImpl() override;

    void reportProgress(double fraction) override;
    bool isCanceled() override;

    qelui::ui::UI_ProgressDialog& dialog() const { return *dialog_; }

private:
    boost::intrusive_ptr<qelui::ui::UI_ProgressDialog> dialog_;
};

// Puts the dialog behind panels::createProgressMonitor; the program does this outside test runs.
void installProgressDialogs();
void uninstallProgressDialogs();

}
