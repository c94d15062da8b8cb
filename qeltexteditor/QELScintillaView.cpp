// The editing component's holder: creation with retry until one is made, sends, colours, size and notifications.
#include "qeltexteditor/QELScintillaView.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextEditor.h"
#include "toolkit/editing/EditingComponent.h"
#include "toolkit/qelui/ui/Events.h"

#include <algorithm>
#include <cmath>

namespace qeltexteditor {

namespace {

// Wraps one editing component and is the path by which messages reach it. The send methods first
// report to the observer, then pass the message on with text as raw pointers and colours packed
// into integers. In the other direction, HandleNotifyEvent picks this component's notifications
// out of the window's events and hands them to the editor. The component object exists even when
// its creation failed, so HasWindow tells whether there is anything behind it.
constexpr intptr_t kCodePageUTF8 = 65001;

// Every view makes its own component; a view whose component failed keeps none, and the next view tries anew.
int32_t creationAttempts = 0;

}

QELScintillaView::QELScintillaView(UI_TextEditor* editor) : editor_(editor)
{
    // Counted before the attempt, so failed creations are included.
    ++creationAttempts;
    component_ = std::make_unique<editing::EditingComponent>(editor);
    // Sent before a caller can send anything, so later text is taken as UTF-8. No observer can be
    // set yet, so this message goes unobserved.
    if (component_->IsCreated())
        Send(sci::SCI_SETCODEPAGE, kCodePageUTF8, 0);
}

QELScintillaView::~QELScintillaView() = default;

bool QELScintillaView::HasWindow() const { return component_->IsCreated(); }

void QELScintillaView::Observe(uint32_t message, intptr_t word, intptr_t value, const TextString* wordText,
                               const TextString* valueText) const
{
    // Without a component nothing is reported, even though the send itself still runs.
    if (observer_ && HasWindow())
        observer_(message, word, value, wordText, valueText);
}

intptr_t QELScintillaView::Send(uint32_t message, intptr_t word, intptr_t value)
{
    Observe(message, word, value, nullptr, nullptr);
    return component_->Send(message, static_cast<uintptr_t>(word), value);
}

intptr_t QELScintillaView::SendText(uint32_t message, intptr_t word, const TextString& text)
{
    Observe(message, word, 0, nullptr, &text);
    // The component gets a pointer into the caller's string, valid only while that string lives
    // unchanged.
    return component_->Send(message, static_cast<uintptr_t>(word), reinterpret_cast<intptr_t>(text.c_str()));
}

intptr_t QELScintillaView::SendTexts(uint32_t message, const TextString& first, const TextString& second)
{
    Observe(message, 0, 0, &first, &second);
    return component_->Send(message, reinterpret_cast<uintptr_t>(first.c_str()),
                            reinterpret_cast<intptr_t>(second.c_str()));
}

intptr_t QELScintillaView::SendColour(uint32_t message, const ColorRGBA& colour)
{
    return Send(message, PackColour(colour), 0);
}

intptr_t QELScintillaView::SendIndexedColour(uint32_t message, intptr_t word, const ColorRGBA& colour)
{
    return Send(message, word, PackColour(colour));
}

void QELScintillaView::QueryColour(uint32_t message, intptr_t word, ColorRGBA& colour)
{
    // A missing component answers 0, which would unpack as black; the check leaves the caller's
    // colour untouched instead.
    if (HasWindow())
        UnpackColour(static_cast<uint32_t>(Send(message, word, 0)), colour);
}

// The caller must provide room for the whole answer, as no length is passed on here. The observer
// is called before the buffer is filled.
void QELScintillaView::SendToBuffer(uint32_t message, intptr_t word, char* buffer)
{
    Observe(message, word, reinterpret_cast<intptr_t>(buffer), nullptr, nullptr);
    component_->Send(message, static_cast<uintptr_t>(word), reinterpret_cast<intptr_t>(buffer));
}

void QELScintillaView::SetBounds(const qelcore::geom::RectF& rect)
{
    const qelcore::geom::Rect32 pixels = qelcore::geom::RoundOutwards(rect);
    component_->SetSize(pixels.width, pixels.height);
}

bool QELScintillaView::HandleNotifyEvent(qelui::ui::OS_Event* event)
{
    // The message is checked before the parameter is used as a pointer, since other messages carry
    // other things in it.
    if (!event || event->GetMsg() != editing::kNotifyMessage || event->GetLParam() == 0 || !HasWindow())
        return false;
    auto* record = reinterpret_cast<editing::SCNotification*>(event->GetLParam());
    // Another control in the same window can send the same kind of message, so the sender must be
    // this component's widget.
    if (record->nmhdr.hwndFrom != component_->GetWidget())
        return false;
    return editor_->OnNotify(record);
}

void* QELScintillaView::GetWidget() const { return component_->GetWidget(); }

uint32_t QELScintillaView::PackColour(const ColorRGBA& colour)
{
    // Not a number is black.
    const auto channel = [](float value) {
        // The cap keeps a channel within its byte; 2.0 would otherwise give 510 and spill into the
        // next one. Fractions are cut off, so 0.5 becomes 127.
        return static_cast<uint32_t>(value > 0 ? std::fmin(value, 1.0f) * 255.0f : 0.0f);
    };
    // Red sits in the lowest byte and alpha is dropped: red 1, green 0.5 and blue 0 give 0x7FFF.
    return channel(colour.red) | channel(colour.green) << 8 | channel(colour.blue) << 16;
}

void QELScintillaView::UnpackColour(uint32_t packed, ColorRGBA& colour)
{
    // Packing cut off fractions, so a round trip may come back slightly lower: 0.5 returns as 127
    // / 255, about 0.498.
    colour.red = static_cast<float>((packed & 0xFF) / 255.0);
    colour.green = static_cast<float>(((packed >> 8) & 0xFF) / 255.0);
    colour.blue = static_cast<float>(((packed >> 16) & 0xFF) / 255.0);
}

int32_t QELScintillaView::GetCreationAttempts() { return creationAttempts; }

}
