// Default notification handlers: nothing handled.
#include "qeltexteditor/UI_TextNotification.h"

namespace qeltexteditor {

// The record is never read here, so a null pointer also gives false; a derived class overrides
// what it handles.
bool UI_TextNotificationHandler::HandleMarginClick(UI_TextNotification*) { return false; }
bool UI_TextNotificationHandler::HandleModified(UI_TextNotification*) { return false; }
bool UI_TextNotificationHandler::HandleNotification(UI_TextNotification*) { return false; }

}
