// The notification record handed to the editor's handlers, and the interface of those handlers.
#pragma once

#include <cstdint>

namespace qeltexteditor {

struct UI_TextNotification {
    int32_t kind = 0;
    int32_t position = 0;
    int32_t ch = 0;
    int32_t modifiers = 0;
    int32_t modificationType = 0;
    // Not owned; valid only during the call.
    const char* text = nullptr;
    int32_t length = 0;
    int32_t linesAdded = 0;
    int32_t line = 0;
    int32_t foldLevelNow = 0;
    int32_t foldLevelPrev = 0;
    int32_t margin = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t token = 0;
    int32_t updated = 0;
};

// Each returns true when it handled the record; the defaults handle nothing. Never deleted through this interface.
class UI_TextNotificationHandler {
public:
    virtual bool HandleMarginClick(UI_TextNotification* notification);
    virtual bool HandleModified(UI_TextNotification* notification);
    virtual bool HandleNotification(UI_TextNotification* notification);

protected:
    UI_TextNotificationHandler() = default;
    UI_TextNotificationHandler(const UI_TextNotificationHandler&) = default;
    UI_TextNotificationHandler& operator=(const UI_TextNotificationHandler&) = default;
    ~UI_TextNotificationHandler() = default;
};

}
