// File dialogs and the input box on Qt's own dialogs, each asking the responder first.
#include "toolkit/qelui/dialogs/DialogResponder.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace qelui::dialogs {

using qelcore::utility::FromQString;
using qelcore::utility::ToQString;

namespace {

// Runs the open, save and folder choosers and a one-line text prompt as modal dialogs. Each
// chooser builds a QFileDialog from its stored title and folder, then hands it with a matching
// DialogRequest to choose(), which executes the dialog only when AskDialogResponder() returns
// false. The results land in the object's own fields, and RunModal() returns whether anything was
// chosen. The input box keeps the same order, but builds its Qt dialog only after the responder
// has declined.
QWidget* widgetOf(ui::OS_Window* window) { return window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr; }

// "Description (*.ext1 *.ext2)" for each filter.
QStringList nameFilters(const std::vector<FileFilter>& filters)
{
    // One entry per filter, in the same order, so that an index into this list is also an index
    // into the filters; the save dialog depends on that. The description Text with the patterns
    // *.txt and *.md gives "Text (*.txt *.md)".
    QStringList names;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::u16string& pattern : FilterPatterns(filter))
            patterns << ToQString(pattern);
        names << ToQString(filter.description) + " (" + patterns.join(u' ') + ")";
    }
    return names;
}

DialogRequest requestFor(DialogKind kind, const std::u16string& title, const qelcore::filesupport::Dir& folder,
                         uint32_t flags)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.folder = folder.FullPath();
    request.flags = flags;
    return request;
}

// Runs the dialog (or asks the responder); the chosen paths, empty when cancelled.
std::vector<std::u16string> choose(QFileDialog& dialog, DialogRequest request, const std::vector<FileFilter>& filters)
{
    request.filters = filters;
    DialogAnswer answer;
    // A true return settles the matter without executing the Qt dialog; paths that come with a
    // refused answer are dropped.
    if (AskDialogResponder(request, answer))
        return answer.accepted ? answer.paths : std::vector<std::u16string>();
    std::vector<std::u16string> paths;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& path : dialog.selectedFiles())
            paths.push_back(FromQString(path));
    }
    return paths;
}

}

bool OS_FileOpenDialog::RunModal()
{
    QFileDialog dialog(widgetOf(parent_), ToQString(title_), ToQString(folder_.FullPath()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(flags_ & kFileDialog_MultipleFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(filters_));
    // Cleared before the run, so that cancelling leaves no files from an earlier one.
    files_.clear();
    for (const std::u16string& path : choose(dialog, requestFor(DialogKind::OpenFile, title_, folder_, flags_), filters_))
        files_.emplace_back(path);
    return !files_.empty();
}

bool OS_FileSaveAsDialog::RunModal()
{
    QFileDialog dialog(widgetOf(parent_), ToQString(title_), ToQString(folder_.FullPath()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList names = nameFilters(filters_);
    dialog.setNameFilters(names);
    // Finds the filter behind a display text by its position. A text that is not in the list, as
    // when no filters were given, yields a default FileFilter; of two filters with the same text,
    // the first is found.
    const auto filterNamed = [this, names](const QString& name) {
        const qsizetype index = names.indexOf(name);
        return index < 0 ? FileFilter() : filters_[static_cast<size_t>(index)];
    };
    // A name typed without an extension gets the chosen filter's before the dialog asks about replacing a file.
    dialog.setDefaultSuffix(ToQString(DefaultSuffix(filterNamed(dialog.selectedNameFilter()))));
    // Keeps the suffix in step while the user switches filters. The dialog is sender and context
    // at once, so the connection ends with it and the captured reference is not used afterwards.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filterNamed](const QString& name) {
        dialog.setDefaultSuffix(ToQString(DefaultSuffix(filterNamed(name))));
    });
    dialog.selectFile(ToQString(name_));
    DialogRequest request = requestFor(DialogKind::SaveFile, title_, folder_, flags_);
    request.name = name_;
    files_.clear();
    const std::vector<std::u16string> chosen = choose(dialog, request, filters_);
    // Read after the run, so it reflects the user's last choice, and set on cancel too. It is -1
    // when the selected text is none of the given filters.
    filterIndex_ = static_cast<int32_t>(names.indexOf(dialog.selectedNameFilter()));
    // Paths from the responder never pass through QFileDialog, so its default suffix cannot reach
    // them; the suffix is applied here as well.
    if (!chosen.empty())
        files_.emplace_back(WithDefaultSuffix(chosen.front(), filterNamed(dialog.selectedNameFilter())));
    return !files_.empty();
}

bool OS_FolderChooserDialog::RunModal()
{
    QFileDialog dialog(widgetOf(parent_), ToQString(title_), ToQString(folder_.FullPath()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const std::vector<std::u16string> chosen = choose(dialog, requestFor(DialogKind::ChooseFolder, title_, folder_, flags_), {});
    // Cancelling replaces an earlier choice with a default Dir.
    chosen_ = chosen.empty() ? qelcore::filesupport::Dir() : qelcore::filesupport::Dir(chosen.front());
    return !chosen.empty();
}

bool SimpleInputBox(vellam::SupplierInterface* supplier, const std::u16string& title, const std::u16string& prompt,
                    std::u16string& text, int32_t centred, ui::OS_Window* parent, int32_t modal, float left, float top,
                    int32_t selectAll, int32_t maxLength)
{
    DialogRequest request;
    request.kind = DialogKind::InputBox;
    request.title = title;
    request.message = prompt;
    request.name = text;
    DialogAnswer answer;
    if (AskDialogResponder(request, answer)) {
        // The length counts UTF-16 units, and a negative limit becomes 0: with a limit of 3,
        // "abcd" is cut to "abc". A refused answer leaves the caller's text as it was.
        if (answer.accepted)
            text = answer.text.substr(0, static_cast<size_t>(std::max(maxLength, 0)));
        return answer.accepted;
    }
    QInputDialog dialog(widgetOf(parent));
    dialog.setWindowTitle(ToQString(title));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(text));
    if (!centred)
        dialog.move(qelcore::geom::ClampToPixels(left), qelcore::geom::ClampToPixels(top));
    // QInputDialog has no call for a length limit or a selection, so its line edit is looked up
    // among its children, after setTextValue() has put the text in it.
    if (auto* line = dialog.findChild<QLineEdit*>()) {
        line->setMaxLength(std::max(maxLength, 0));
        if (selectAll)
            line->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = FromQString(dialog.textValue());
    return true;
}

}
