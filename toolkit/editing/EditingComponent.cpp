// The editing component on QScintilla's raw editor. Lexer 106 is ours (Vuld): the component runs as a container
// lexer, and its style requests are answered here rather than passed on.
#include "toolkit/editing/EditingComponent.h"

#include "toolkit/editing/VuldLexer.h"
#include "toolkit/qelui/qt/NativeChild.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <Qsci/qsciscintillabase.h>

#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace editing {

namespace {

using Base = QsciScintillaBase;

// Wraps a QScintilla widget made as a child of a container window. Messages go in through Send,
// which passes them to the widget except where the Vuld lexer is concerned. The widget's signals
// come back through Impl, which turns them into notification records and hands those to the
// container as events. The lexer message in Send sets the flag that decides whether StyleNeeded
// styles the text here or reports the request to the container. The widget is held weakly, because
// Qt may destroy it first, together with its parent.
constexpr uintptr_t kVuldLexer = 106;

// The notification codes the component publishes.
enum NotificationCode : uint32_t {
    // These are Scintilla's public SCN_ numbers. They reach the container in nmhdr.code, so a
    // value must not change.
    kSCN_STYLENEEDED = 2000,
    kSCN_CHARADDED = 2001,
    kSCN_SAVEPOINTREACHED = 2002,
    kSCN_SAVEPOINTLEFT = 2003,
    kSCN_MODIFYATTEMPTRO = 2004,
    kSCN_DOUBLECLICK = 2006,
    kSCN_UPDATEUI = 2007,
    kSCN_MODIFIED = 2008,
    kSCN_MACRORECORD = 2009,
    kSCN_MARGINCLICK = 2010,
    kSCN_NEEDSHOWN = 2011,
    kSCN_PAINTED = 2013,
    kSCN_USERLISTSELECTION = 2014,
    kSCN_DWELLSTART = 2016,
    kSCN_DWELLEND = 2017,
    kSCN_ZOOM = 2018,
    kSCN_HOTSPOTCLICK = 2019,
    kSCN_HOTSPOTDOUBLECLICK = 2020,
    kSCN_CALLTIPCLICK = 2021,
    kSCN_AUTOCSELECTION = 2022,
    kSCN_INDICATORCLICK = 2023,
    kSCN_INDICATORRELEASE = 2024,
    kSCN_AUTOCCANCELLED = 2025,
    kSCN_AUTOCCHARDELETED = 2026,
    kSCN_HOTSPOTRELEASECLICK = 2027,
    kSCN_FOCUSIN = 2028,
    kSCN_FOCUSOUT = 2029,
};


// No window system shows a larger widget (X11 keeps sizes in 16 bits); the component's drawing buffers follow its size.
constexpr int32_t kLargestComponent = 32767;

// Read by the constructor and written by SetCreationFailsForTesting. It is shared by all
// components and stays set until cleared.
bool& creationFails()
{
    static bool fails = false;
    return fails;
}

}

// A QObject so that it can serve both as the widget's event filter and as the context of the
// signal connections. `made` is null when no widget could be made.
struct EditingComponent::Impl : QObject {
    Impl(qelui::ui::OS_Window* owner, Base* made) : container(owner), widget(made), watched(made) {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void Notify(SCNotification notification);
    void StyleNeeded(intptr_t position);
    void Connect();

    qelui::ui::OS_Window* container;
    // Turns null by itself when Qt destroys the widget, so the component can outlive it.
    QPointer<Base> widget;
    // The widget as the object events are filtered for: compared only, never used. Events still come while the
    // widget's QWidget part is destroyed, when it is no longer an editor and reading the QPointer would cast to one.
    const QObject* const watched;
    // Filled by Send whichever lexer is set, so word lists may arrive before the message that
    // selects lexer 106.
    VuldLexer vuld;
    // Changed only by SCI_SETLEXER in Send; while true, the widget itself is set to the container
    // lexer.
    bool vuldActive = false;
};

// Returning true stops Qt from delivering the event to the widget. That happens only for key
// presses; focus events are acted on and still passed along.
bool EditingComponent::Impl::eventFilter(QObject* object, QEvent* event)
{
    if (object != watched)
        return false;
    if (event->type() == QEvent::KeyPress) {
        bool taken = false;
        qelui::ui::UI_NodeManager::Get()->Guard(
            [&] { taken = qelui::ui::OfferNativeKey(container, *static_cast<QKeyEvent*>(event)); });
        // The widget is given the key here only if the container's side did not take it. If
        // neither call answers true, Qt delivers the press in the usual way.
        return taken || qelui::ui::GiveKeyToWidget(widget, static_cast<QKeyEvent*>(event));
    }
    // Carries Qt focus over to the container's node. The last test keeps a container that already
    // has the keyboard focus from gaining it a second time.
    if (event->type() == QEvent::FocusIn && container->UI_WantsKeyboardFocus() && !container->UI_HasKeyboardFocus()) {
        const qelui::ui::UI_NodeP held = container;
        qelui::ui::UI_NodeManager::Get()->Guard([&] { container->UI_GainKeyboardFocus(qelui::ui::kFocusChange_Mouse); });
    }
    return false;
}

// The record is taken by value so that the sender can be filled in, and the event carries the
// address of this copy. It is gone once Notify returns, so a handler must copy what it wants to
// keep.
void EditingComponent::Impl::Notify(SCNotification notification)
{
    notification.nmhdr.hwndFrom = widget.data();
    qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get();
    // Notifications that arrive while callbacks are disabled are dropped, not queued for later.
    if (!manager->AreCallbacksEnabled())
        return;
    // Not used again below: it is there for its lifetime, to keep the container until the handler
    // has returned.
    const qelui::ui::UI_NodeP held = container;
    manager->Guard([&] {
        qelui::ui::OS_Event event(kNotifyMessage, 0, reinterpret_cast<intptr_t>(&notification));
        container->UI_HandleOSEvent(&event);
    });
}

// With another lexer the request goes to the container, which has to style the text. With the Vuld
// lexer the range is read from the widget, styled in one pass and written back, and the container
// hears nothing.
void EditingComponent::Impl::StyleNeeded(intptr_t position)
{
    if (!vuldActive) {
        SCNotification notification{};
        notification.nmhdr.code = kSCN_STYLENEEDED;
        notification.position = position;
        return Notify(notification);
    }
    // Whole lines, from the start of the first line not yet styled to the end of the line that holds the position.
    const intptr_t length = widget->SendScintilla(Base::SCI_GETLENGTH);
    const intptr_t styled = widget->SendScintilla(Base::SCI_GETENDSTYLED);
    // Goes back to the line's start because the lexer can only begin there. If styling ended at 25
    // in a line that starts at 20, it restarts at 20.
    const intptr_t start = widget->SendScintilla(Base::SCI_POSITIONFROMLINE, widget->SendScintilla(Base::SCI_LINEFROMPOSITION, styled));
    const intptr_t last = widget->SendScintilla(Base::SCI_LINEFROMPOSITION, std::clamp<intptr_t>(position - 1, start, length));
    const intptr_t next = widget->SendScintilla(Base::SCI_POSITIONFROMLINE, last + 1);
    // An answer below start, such as -1 for a line that does not exist, means there is no next
    // line, and the range then runs to the document's end.
    const intptr_t end = next < start ? length : next;
    // An empty document ends here. The buffer size below relies on end being greater than start.
    if (end <= start)
        return;
    // Scintilla's pointer into its own text may only be used until the document changes, so Style
    // reads it before any styles are sent.
    const auto* document = reinterpret_cast<const char*>(widget->SendScintilla(Base::SCI_GETCHARACTERPOINTER));
    std::vector<uint8_t> styles(static_cast<size_t>(end - start));
    vuld.Style(std::string_view(document + start, styles.size()), styles.data());
    // Sets the place where SCI_SETSTYLINGEX starts writing, so it must come first. The mask's five
    // bits cover styles 0 to 31, enough for the lexer's highest, 10.
    widget->SendScintilla(Base::SCI_STARTSTYLING, static_cast<unsigned long>(start), 0x1F);
    widget->SendScintilla(Base::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                          reinterpret_cast<long>(styles.data()));
}

// Apart from the style request, each signal gets a lambda that starts from a zeroed record, fills
// in what the signal carries and calls Notify. Passing `this` as context makes Qt drop the
// connections when Impl is destroyed. Call it once per widget, since a second call would deliver
// every notification twice.
void EditingComponent::Impl::Connect()
{
    Base* w = widget;
    // The code is captured by value because the returned lambda outlives this call.
    auto simple = [this](uint32_t code) {
        return [this, code] {
            SCNotification n{};
            n.nmhdr.code = code;
            Notify(n);
        };
    };
    auto positioned = [this](uint32_t code) {
        return [this, code](int position, int modifiers) {
            SCNotification n{};
            n.nmhdr.code = code;
            n.position = position;
            n.modifiers = modifiers;
            Notify(n);
        };
    };
    // Goes through StyleNeeded rather than straight to Notify, since the Vuld lexer answers the
    // request without the container.
    connect(w, &Base::SCN_STYLENEEDED, this, [this](int position) { StyleNeeded(position); });
    connect(w, &Base::SCN_CHARADDED, this, [this](int ch) {
        SCNotification n{};
        n.nmhdr.code = kSCN_CHARADDED;
        n.ch = ch;
        Notify(n);
    });
    connect(w, &Base::SCN_SAVEPOINTREACHED, this, simple(kSCN_SAVEPOINTREACHED));
    connect(w, &Base::SCN_SAVEPOINTLEFT, this, simple(kSCN_SAVEPOINTLEFT));
    connect(w, &Base::SCN_MODIFYATTEMPTRO, this, simple(kSCN_MODIFYATTEMPTRO));
    connect(w, &Base::SCN_DOUBLECLICK, this, [this](int position, int line, int modifiers) {
        SCNotification n{};
        n.nmhdr.code = kSCN_DOUBLECLICK;
        n.position = position;
        n.line = line;
        n.modifiers = modifiers;
        Notify(n);
    });
    connect(w, &Base::SCN_UPDATEUI, this, [this](int updated) {
        SCNotification n{};
        n.nmhdr.code = kSCN_UPDATEUI;
        n.updated = updated;
        Notify(n);
    });
    // The text is passed on as a pointer and a length without being copied, so a handler must not
    // keep the pointer after it returns.
    connect(w, &Base::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int linesAdded, int line, int levelNow,
                   int levelPrev, int token, int annotationLinesAdded) {
                SCNotification n{};
                n.nmhdr.code = kSCN_MODIFIED;
                n.position = position;
                n.modificationType = type;
                n.text = text;
                n.length = length;
                n.linesAdded = linesAdded;
                n.line = line;
                n.foldLevelNow = levelNow;
                n.foldLevelPrev = levelPrev;
                n.token = token;
                n.annotationLinesAdded = annotationLinesAdded;
                Notify(n);
            });
    connect(w, &Base::SCN_MACRORECORD, this, [this](unsigned int message, unsigned long wParam, void* lParam) {
        SCNotification n{};
        n.nmhdr.code = kSCN_MACRORECORD;
        n.message = static_cast<int32_t>(message);
        n.wParam = wParam;
        n.lParam = reinterpret_cast<intptr_t>(lParam);
        Notify(n);
    });
    connect(w, &Base::SCN_MARGINCLICK, this, [this](int position, int modifiers, int margin) {
        SCNotification n{};
        n.nmhdr.code = kSCN_MARGINCLICK;
        n.position = position;
        n.modifiers = modifiers;
        n.margin = margin;
        Notify(n);
    });
    connect(w, &Base::SCN_NEEDSHOWN, this, [this](int position, int length) {
        SCNotification n{};
        n.nmhdr.code = kSCN_NEEDSHOWN;
        n.position = position;
        n.length = length;
        Notify(n);
    });
    connect(w, &Base::SCN_PAINTED, this, simple(kSCN_PAINTED));
    // The signal is overloaded; QOverload picks the form that also tells the character and the way
    // the choice was made.
    connect(w, QOverload<const char*, int, int, int>::of(&Base::SCN_USERLISTSELECTION), this,
            [this](const char* selection, int id, int ch, int method) {
                SCNotification n{};
                n.nmhdr.code = kSCN_USERLISTSELECTION;
                n.text = selection;
                n.listType = id;
                n.ch = ch;
                n.listCompletionMethod = method;
                Notify(n);
            });
    auto dwell = [this](uint32_t code) {
        return [this, code](int position, int x, int y) {
            SCNotification n{};
            n.nmhdr.code = code;
            n.position = position;
            n.x = x;
            n.y = y;
            Notify(n);
        };
    };
    connect(w, &Base::SCN_DWELLSTART, this, dwell(kSCN_DWELLSTART));
    connect(w, &Base::SCN_DWELLEND, this, dwell(kSCN_DWELLEND));
    connect(w, &Base::SCN_ZOOM, this, simple(kSCN_ZOOM));
    connect(w, &Base::SCN_HOTSPOTCLICK, this, positioned(kSCN_HOTSPOTCLICK));
    connect(w, &Base::SCN_HOTSPOTDOUBLECLICK, this, positioned(kSCN_HOTSPOTDOUBLECLICK));
    connect(w, &Base::SCN_HOTSPOTRELEASECLICK, this, positioned(kSCN_HOTSPOTRELEASECLICK));
    connect(w, &Base::SCN_INDICATORCLICK, this, positioned(kSCN_INDICATORCLICK));
    connect(w, &Base::SCN_INDICATORRELEASE, this, positioned(kSCN_INDICATORRELEASE));
    connect(w, &Base::SCN_CALLTIPCLICK, this, [this](int direction) {
        SCNotification n{};
        n.nmhdr.code = kSCN_CALLTIPCLICK;
        // Scintilla reports the clicked part of a call tip in the position field: 1 for the up
        // arrow, 2 for the down arrow, 0 elsewhere.
        n.position = direction;
        Notify(n);
    });
    connect(w, QOverload<const char*, int, int, int>::of(&Base::SCN_AUTOCSELECTION), this,
            [this](const char* selection, int position, int ch, int method) {
                SCNotification n{};
                n.nmhdr.code = kSCN_AUTOCSELECTION;
                n.text = selection;
                n.position = position;
                n.ch = ch;
                n.listCompletionMethod = method;
                Notify(n);
            });
    connect(w, &Base::SCN_AUTOCCANCELLED, this, simple(kSCN_AUTOCCANCELLED));
    connect(w, &Base::SCN_AUTOCCHARDELETED, this, simple(kSCN_AUTOCCHARDELETED));
    connect(w, &Base::SCN_FOCUSIN, this, simple(kSCN_FOCUSIN));
    connect(w, &Base::SCN_FOCUSOUT, this, simple(kSCN_FOCUSOUT));
}

// Impl is made even when there is no container, no platform window or no widget, so the other
// methods can use impl_ freely and need to check only the widget.
EditingComponent::EditingComponent(qelui::ui::OS_Window* container)
{
    auto* parent = container ? static_cast<QWidget*>(container->GetPlatformWindow()) : nullptr;
    Base* widget = parent && !creationFails() ? new Base(parent) : nullptr;
    impl_ = std::make_unique<Impl>(container, widget);
    if (!widget)
        return;
    widget->setGeometry(0, 0, 100, 100);
    widget->show();
    // Focus given to the container's platform window then lands in the editor. The destructor
    // takes this back.
    parent->setFocusProxy(widget);
    widget->installEventFilter(impl_.get());
    impl_->Connect();
}

// Skips everything if Qt has already destroyed the widget. Otherwise it cuts the ties to Impl
// first, because Impl dies with this object while the widget lives on for a while.
EditingComponent::~EditingComponent()
{
    if (impl_->widget) {
        // The container may be going away: nothing the widget does from here on reaches it.
        QObject::disconnect(impl_->widget, nullptr, impl_.get(), nullptr);
        impl_->widget->removeEventFilter(impl_.get());
        if (QWidget* parent = impl_->widget->parentWidget())
            parent->setFocusProxy(nullptr);
        impl_->widget->hide();
        // The destructor may run inside a handler of one of the widget's own signals, where a
        // plain delete would pull the widget from under its caller. Deletion waits for the event
        // loop, hence the hide before it.
        impl_->widget->deleteLater();
    }
}

bool EditingComponent::IsCreated() const { return impl_->widget != nullptr; }

// Lexer 106 is unknown to the widget, so setting it selects SCLEX_CONTAINER there, and
// SCI_GETLEXER still answers 106. Messages not named in the switch go through unchanged.
intptr_t EditingComponent::Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Base* widget = impl_->widget;
    if (!widget)
        return 0;
    switch (message) {
    case Base::SCI_SETLEXER:
        // Changed before the widget is told, so a style request raised by the switch already takes
        // the right branch in StyleNeeded.
        impl_->vuldActive = wParam == kVuldLexer;
        return widget->SendScintilla(message, impl_->vuldActive ? static_cast<unsigned long>(Base::SCLEX_CONTAINER)
                                                                  : static_cast<unsigned long>(wParam));
    case Base::SCI_GETLEXER:
        return impl_->vuldActive ? static_cast<intptr_t>(kVuldLexer) : widget->SendScintilla(message);
    case Base::SCI_SETKEYWORDS:
        // A null pointer empties the list. After our copy is made the message still goes to the
        // widget, so its own lexers receive their keywords too.
        if (wParam < VuldLexer::kListCount)
            impl_->vuld.SetWordList(static_cast<int32_t>(wParam), lParam ? reinterpret_cast<const char*>(lParam) : "");
        break;
    default:
        break;
    }
    return widget->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// Sizes outside the range are pulled to its ends: -5 by 40000 becomes 0 by 32767.
void EditingComponent::SetSize(int32_t width, int32_t height)
{
    if (impl_->widget)
        impl_->widget->setGeometry(0, 0, std::clamp(width, 0, kLargestComponent),
                                   std::clamp(height, 0, kLargestComponent));
}

void* EditingComponent::GetWidget() const { return impl_->widget.data(); }

void EditingComponent::SetCreationFailsForTesting(bool fails) { creationFails() = fails; }

}
