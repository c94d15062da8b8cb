// Alerts: a title, a message, an icon and a set of buttons, shown modally over the main window.
#pragma once

#include <cstdint>
#include <string>

namespace kirn::uisupport {

class Alert {
public:
    enum Icon : int32_t { kIconNone = 0, kIconStop = 1, kIconQuestion = 2, kIconCaution = 3, kIconNote = 4 };
    enum Type : int32_t {
        kTypeOk = 0,
        kTypeOkCancel = 1,
        kTypeAbortRetryIgnore = 2,
        kTypeYesNoCancel = 3,
        kTypeYesNo = 4,
        kTypeRetryCancel = 5,
    };
    enum Response : int32_t {
        kResponseOk = 0,
        kResponseCancel = 1,
        kResponseAbort = 2,
        kResponseIgnore = 3,
        kResponseYes = 4,
        kResponseNo = 5,
        kResponseRetry = 6,
    };

    static void ShowNote(const std::u16string& title, const std::u16string& message);
    static void ShowStop(const std::u16string& title, const std::u16string& message);
    static void ShowCaution(const std::u16string& title, const std::u16string& message);
    // The response of the button pressed; closing the alert answers its cancelling button (or the only one).
    static int32_t Show(int32_t type, int32_t icon, const std::u16string& title, const std::u16string& message);
};

}
