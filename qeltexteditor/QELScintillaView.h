// The editing component's holder inside the code editor's window: it makes the component, sends it messages,
// converts colours, sizes it and recognises its notifications among the window's events.
#pragma once

#include "qeltexteditor/TextTypes.h"
#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace editing {
class EditingComponent;
}

namespace qelui::ui {
class OS_Event;
}

namespace qeltexteditor {

class UI_TextEditor;

using qelui::vellam::ColorRGBA;

class QELScintillaView : public qelcore::utility::RefCountedObject {
public:
    // Sees every message sent, before it goes; a text parameter is given as text (null otherwise).
    using SendObserver = std::function<void(uint32_t message, intptr_t word, intptr_t value, const TextString* wordText,
                                            const TextString* valueText)>;

    explicit QELScintillaView(UI_TextEditor* editor);
    ~QELScintillaView() override;
    QELScintillaView(const QELScintillaView&) = delete;
    QELScintillaView& operator=(const QELScintillaView&) = delete;

    // Whether the component was made; without it every send answers 0 and writes nothing.
    bool HasWindow() const;
    intptr_t Send(uint32_t message, intptr_t word = 0, intptr_t value = 0);
    intptr_t SendText(uint32_t message, intptr_t word, const TextString& text);
    intptr_t SendTexts(uint32_t message, const TextString& first, const TextString& second);
    intptr_t SendColour(uint32_t message, const ColorRGBA& colour);
    intptr_t SendIndexedColour(uint32_t message, intptr_t word, const ColorRGBA& colour);
    // Overwrites red, green and blue with the component's answer; alpha stays.
    void QueryColour(uint32_t message, intptr_t word, ColorRGBA& colour);
    void SendToBuffer(uint32_t message, intptr_t word, char* buffer);
    // The component sits at the window's origin; only its size follows the rectangle, rounded outwards.
    void SetBounds(const qelcore::geom::RectF& rect);
    // True when the event is a notification of this view's component and the editor handled it.
    bool HandleNotifyEvent(qelui::ui::OS_Event* event);

    // The component's widget, for typing into it; null without a component.
    void* GetWidget() const;
    void SetSendObserver(SendObserver observer) { observer_ = std::move(observer); }

    static uint32_t PackColour(const ColorRGBA& colour);
    static void UnpackColour(uint32_t packed, ColorRGBA& colour);
    // How many times views tried to make a component.
    static int32_t GetCreationAttempts();

private:
    void Observe(uint32_t message, intptr_t word, intptr_t value, const TextString* wordText,
                 const TextString* valueText) const;

    std::unique_ptr<editing::EditingComponent> component_;
    UI_TextEditor* editor_;
    SendObserver observer_;
};

}
