// Captures.
#include "toolkit/qelui/ui/EventCapture.h"

namespace qelui::ui {

// Both destructors are defined out of line; the header only declares them.
EventCapture::~EventCapture() = default;

InputCapture::~InputCapture() = default;

}
