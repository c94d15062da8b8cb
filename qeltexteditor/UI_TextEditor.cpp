// The code editor control: construction, the toolkit overrides and the dispatch of the component's notifications.
#include "qeltexteditor/UI_TextEditor.h"

#include "qeltexteditor/CommentHandler.h"
#include "qeltexteditor/IndentHandler.h"
#include "qeltexteditor/MarginHandler.h"
#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/SearchHandler.h"
#include "toolkit/editing/EditingComponent.h"

namespace qeltexteditor {

namespace {

// These are kinds as NotificationKind returns them, not raw codes: 2001 gives 1 and 2007 gives 7.
constexpr int32_t kKindCharAdded = 1;
constexpr int32_t kKindUpdateUI = 7;
// This is a bit of the notification's updated field, so it is tested with a mask.
constexpr int32_t kUpdateContent = 1;

}

UI_TextEditor::UI_TextEditor() : OS_ViewContainer(false)
{
    // The view is made before the handlers, so each of them receives an editor that already has
    // its view.
    view_ = new QELScintillaView(this);
    marginHandler_ = new MarginHandler(this);
    indentHandler_ = new IndentHandler(this);
    searchHandler_ = new SearchHandler(this);
    commentHandler_ = new CommentHandler(this);
    pendingCharacter_ = 0;
    // With tracking on, Scintilla widens the horizontal scroll range to the longest line it has
    // displayed, and UI_SetLocalRectF leaves the scroll width alone.
    view_->Send(sci::SCI_SETSCROLLWIDTHTRACKING, 1, 0);
}

UI_TextEditor::~UI_TextEditor()
{
    // The handlers go in the reverse order of their creation, and the view last, because they work
    // on the editor through it.
    commentHandler_.reset();
    searchHandler_.reset();
    indentHandler_.reset();
    marginHandler_.reset();
    view_.reset();
}

// The node first: the layout its parent owes runs then and may set an older rectangle, which this one follows.
void UI_TextEditor::UI_SetLocalRectF(const qelui::ui::RectF& rect)
{
    OS_ViewContainer::UI_SetLocalRectF(rect);
    if (view_)
        view_->SetBounds(rect);
    // Without tracking, the scroll width is set to the text area: 800 pixels less 57 of left
    // margins and 1 of right margin gives 742.
    if (!QueryBool(sci::SCI_GETSCROLLWIDTHTRACKING)) {
        const int32_t width = qelcore::geom::ClampToPixels(rect.width) - GetTotalLeftMarginWidth() -
                              QueryInt(sci::SCI_GETMARGINRIGHT, 0);
        // A control narrower than its margins gives zero or less, which is no usable width, so the
        // earlier one stays.
        if (width > 0)
            SetCommand(sci::SCI_SETSCROLLWIDTH, width);
    }
}

bool UI_TextEditor::UI_DoKeyboardEvent(qelui::ui::UI_Node*, const qelui::ui::KeyboardEvent& event)
{
    // Only claims the event; nothing is typed or changed here. Without a window, no key is
    // claimed.
    return Ready() && event.IsActionKeyChar();
}

bool UI_TextEditor::UI_HandleOSEvent(qelui::ui::OS_Event* event)
{
    // The view has the first try; what it does not handle goes to the OS_Window version, past any
    // override in OS_ViewContainer.
    if (view_ && view_->HandleNotifyEvent(event))
        return true;
    return OS_Window::UI_HandleOSEvent(event);
}

void UI_TextEditor::UI_GetOSControlClipRects(qelui::ui::OSControlClipRects* rects) const
{
    // A control outside a window or under a hidden parent adds no rectangle.
    if (!UI_GetParentOSNode() || !UI_AreAllParentsVisible())
        return;
    const qelcore::geom::Rect32 visible = qelui::ui::UI_GetGlobalVisibleRect(this);
    rects->emplace_back(nullptr, qelui::ui::RectF(static_cast<float>(visible.left), static_cast<float>(visible.top),
                                                  static_cast<float>(visible.width), static_cast<float>(visible.height)));
}

int32_t UI_TextEditor::NotificationKind(uint32_t code)
{
    if (code >= 2000 && code <= 2011)
        return static_cast<int32_t>(code - 2000);
    // Code 2012 has no kind, so the numbers above it close the gap: 2011 gives 11 and 2013 gives
    // 12. Code 2012 itself and codes outside both ranges come back unchanged.
    if (code >= 2013 && code <= 2027)
        return static_cast<int32_t>(code - 2001);
    return static_cast<int32_t>(code);
}

bool UI_TextEditor::OnNotify(editing::SCNotification* record)
{
    if (!record)
        return false;
    UI_TextNotification notification;
    notification.kind = NotificationKind(record->nmhdr.code);
    notification.position = static_cast<int32_t>(record->position);
    notification.ch = record->ch;
    notification.modifiers = record->modifiers;
    notification.modificationType = record->modificationType;
    notification.text = record->text;
    notification.length = static_cast<int32_t>(record->length);
    notification.linesAdded = static_cast<int32_t>(record->linesAdded);
    notification.line = static_cast<int32_t>(record->line);
    notification.foldLevelNow = record->foldLevelNow;
    notification.foldLevelPrev = record->foldLevelPrev;
    notification.margin = record->margin;
    notification.x = record->x;
    notification.y = record->y;
    notification.token = record->token;
    notification.updated = record->updated;
    // The choice is made on the raw code, while HandleNotification looks at the converted kind.
    switch (record->nmhdr.code) {
    case sci::SCN_MODIFIED:
        return HandleModified(&notification);
    case sci::SCN_MARGINCLICK:
        return HandleMarginClick(&notification);
    default:
        return HandleNotification(&notification);
    }
}

bool UI_TextEditor::HandleMarginClick(UI_TextNotification* notification)
{
    return marginHandler_ && marginHandler_->HandleMarginClick(notification);
}

bool UI_TextEditor::HandleModified(UI_TextNotification* notification)
{
    return marginHandler_ && marginHandler_->HandleModified(notification);
}

bool UI_TextEditor::HandleNotification(UI_TextNotification* notification)
{
    if (!indentHandler_)
        return false;
    if (notification->kind == kKindCharAdded) {
        // The character is kept because indentation waits for the next content update. For a typed
        // line feed, pendingCharacter_ becomes 10, the update indents with 10, and it returns to
        // 0.
        pendingCharacter_ = notification->ch;
        indentHandler_->AutomaticCloseSymbol(static_cast<char>(notification->ch));
    } else if (notification->kind == kKindUpdateUI) {
        // An update without the content bit, such as a caret move, leaves the character waiting.
        if ((notification->updated & kUpdateContent) && pendingCharacter_ != 0) {
            indentHandler_->AutomaticIndentation(static_cast<char>(pendingCharacter_));
            pendingCharacter_ = 0;
        }
        // Braces are matched again on each update, as a caret move alone can change the pair.
        indentHandler_->BraceMatch(true);
    }
    return false;
}

}
