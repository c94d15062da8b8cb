// The system's open-file, save-as and choose-folder dialogs, and the one-line input box.
#pragma once

#include "toolkit/qelcore/filesupport/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelui::ui {
class OS_Window;
}
namespace qelui::vellam {
class SupplierInterface;
}

namespace qelui::dialogs {

struct FileFilter {
    std::u16string description;
    // Without a dot, several separated by ";" ("kvl;rdp;trace"); "*" for any file.
    std::u16string extension;
};

// The name patterns the filter lets through: "*.EXT" for each extension of its list, blanks around them dropped;
// "*" alone for any file (a list of "*", or of nothing).
std::vector<std::u16string> FilterPatterns(const FileFilter& filter);
// The path as chosen, or with "." and the filter's first extension after it when its name has none.
std::u16string WithDefaultSuffix(const std::u16string& path, const FileFilter& filter);
// That extension, or nothing when the filter takes any file.
std::u16string DefaultSuffix(const FileFilter& filter);

enum FileDialogFlags : uint32_t {
    kFileDialog_MultipleFiles = 1,
    kFileDialog_Save = 2,
    kFileDialog_Open = 4,
    // Chosen files are not added to the system's recent documents (this toolkit never adds them).
    kFileDialog_DontAddToRecent = 32,
};

class OS_NavigationDialog {
public:
    // The dialog is modal to the parent window (none: to the application).
    explicit OS_NavigationDialog(ui::OS_Window* parent, uint32_t flags) : parent_(parent), flags_(flags) {}
    virtual ~OS_NavigationDialog();

    void SetWindowTitle(const std::u16string& title) { title_ = title; }
    void SetDefaultDirectory(const qelcore::filesupport::Dir& folder) { folder_ = folder; }
    // True when the user chose; false when cancelled.
    virtual bool RunModal() = 0;

protected:
    ui::OS_Window* parent_;
    uint32_t flags_;
    std::u16string title_;
    qelcore::filesupport::Dir folder_;
};

class OS_FileDialog : public OS_NavigationDialog {
public:
    OS_FileDialog(ui::OS_Window* parent, std::vector<FileFilter> filters, uint32_t flags)
        : OS_NavigationDialog(parent, flags), filters_(std::move(filters)) {}
    const std::vector<qelcore::filesupport::File>& GetFiles() const { return files_; }
    // The first chosen file.
    qelcore::filesupport::File GetFile() const { return files_.empty() ? qelcore::filesupport::File() : files_.front(); }

protected:
    std::vector<FileFilter> filters_;
    std::vector<qelcore::filesupport::File> files_;
};

class OS_FileOpenDialog : public OS_FileDialog {
public:
    using OS_FileDialog::OS_FileDialog;
    bool RunModal() override;
};

class OS_FileSaveAsDialog : public OS_FileDialog {
public:
    OS_FileSaveAsDialog(ui::OS_Window* parent, std::vector<FileFilter> filters, const std::u16string& suggestedName,
                        uint32_t flags)
        : OS_FileDialog(parent, std::move(filters), flags), name_(suggestedName) {}
    bool RunModal() override;
    // The place in the list of the filter chosen when the dialog closed (an answer in its stead takes the first);
    // -1 without filters.
    int32_t GetFilterIndex() const { return filterIndex_; }

private:
    std::u16string name_;
    int32_t filterIndex_ = -1;
};

class OS_FolderChooserDialog : public OS_NavigationDialog {
public:
    using OS_NavigationDialog::OS_NavigationDialog;
    bool RunModal() override;
    const qelcore::filesupport::Dir& GetDirectory() const { return chosen_; }

private:
    qelcore::filesupport::Dir chosen_;
};

// A modal box with a prompt and one line of text; true with the entered text in `text` (which also holds the
// initial text), false when cancelled. The text is at most `maxLength` characters.
bool SimpleInputBox(vellam::SupplierInterface* supplier, const std::u16string& title, const std::u16string& prompt,
                    std::u16string& text, int32_t centred = 1, ui::OS_Window* parent = nullptr, int32_t modal = 1,
                    float left = 0, float top = 0, int32_t selectAll = 1, int32_t maxLength = 2048);

}
