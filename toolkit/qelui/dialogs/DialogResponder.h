// A process-wide stand-in for the user of modal system dialogs (file dialogs, alerts, the input box), popup and
// context menus and drags, so that automated runs answer them without showing them.
#pragma once

#include "toolkit/qelui/dialogs/FileDialogs.h"

#include <functional>

namespace qelui::utility {
class OSMenu;
}

namespace qelui::dialogs {

enum class DialogKind { OpenFile, SaveFile, ChooseFolder, Alert, InputBox, PopupMenu, ContextMenu, Drag };

struct DialogRequest {
    DialogKind kind = DialogKind::Alert;
    std::u16string title;
    // The alert's message or the input box's prompt.
    std::u16string message;
    // The starting folder of a file dialog.
    std::u16string folder;
    // The suggested file name, or the input box's initial text.
    std::u16string name;
    std::vector<FileFilter> filters;
    uint32_t flags = 0;
    int32_t alertType = 0;
    int32_t alertIcon = 0;
    // The menu shown (never empty), for popup and context menus.
    const utility::OSMenu* menu = nullptr;
    // The drop effects a drag allows.
    int32_t effects = 0;
};

struct DialogAnswer {
    bool accepted = false;
    // The chosen files or folder.
    std::vector<std::u16string> paths;
    // The alert's response, the chosen menu item's command id, or the drop effect.
    int32_t response = 0;
    // The input box's text.
    std::u16string text;
};

// The responder answers each dialog in place of the user; an empty function shows the dialogs again.
using DialogResponder = std::function<DialogAnswer(const DialogRequest& request)>;
void SetDialogResponder(DialogResponder responder);
// True with the responder's answer when one is set.
bool AskDialogResponder(const DialogRequest& request, DialogAnswer& answer);

}
