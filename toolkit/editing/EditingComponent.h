// The editing component: a source text editor driven by numbered messages, living in a container window, whose
// notifications reach the container as operating-system events that carry the component's notification record.
#pragma once

#include <cstdint>
#include <memory>

namespace qelui::ui {
class OS_Window;
}

namespace editing {

// The message number of the events that carry notifications.
constexpr uint32_t kNotifyMessage = 78;

struct NotifyHeader {
    void* hwndFrom;
    uintptr_t idFrom;
    uint32_t code;
};

// A notification of the component, with the fields the component publishes; an event's long parameter points at
// it for the length of the event.
struct SCNotification {
    NotifyHeader nmhdr;
    intptr_t position;
    int32_t ch;
    int32_t modifiers;
    int32_t modificationType;
    const char* text;
    intptr_t length;
    intptr_t linesAdded;
    int32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t line;
    int32_t foldLevelNow;
    int32_t foldLevelPrev;
    int32_t margin;
    int32_t listType;
    int32_t x;
    int32_t y;
    int32_t token;
    intptr_t annotationLinesAdded;
    int32_t updated;
    int32_t listCompletionMethod;
};

class EditingComponent {
public:
    // Makes the component inside the container's window, at its origin. Making it may fail: the component then
    // answers 0 to every message and sends no notifications.
    explicit EditingComponent(qelui::ui::OS_Window* container);
    ~EditingComponent();
    EditingComponent(const EditingComponent&) = delete;
    EditingComponent& operator=(const EditingComponent&) = delete;

    bool IsCreated() const;
    // A message with its word and long parameters (pointers travel in the long parameter); the component's answer.
    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void SetSize(int32_t width, int32_t height);
    // The component's widget, for tests that type into it; null when it was not made.
    void* GetWidget() const;

    // While set, making a component fails.
    static void SetCreationFailsForTesting(bool fails);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}
