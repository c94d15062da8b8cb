// Text fields on QLineEdit: sessions of user edits, end reasons, and the native widget kept on the node.
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/qt/NativeChild.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::utility::FromQString;
using qelcore::utility::ToQString;

namespace {

// Runs a text field on a QLineEdit and turns its signals into the control's messages. A user's
// edit arrives through textEdited and starts or continues a session, while textChanged reports a
// new value whether the user or code made it. Enter, Escape and focus loss meet in EndEdit, which
// commits or reverts the text, finishes or cancels the change, and then calls the listeners. The
// text itself lives in the native widget; sessionStart_ holds what Escape returns to.
Qt::Alignment toAlignment(int32_t alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Refuses input that holds a character the field does not accept.
class CharacterValidator : public QValidator {
public:
    explicit CharacterValidator(std::function<bool(char16_t)> accepts) : accepts_(std::move(accepts)) {}
    // Checks the whole text after the change, so one refused character in a paste refuses the
    // entire paste. Characters are UTF-16 units, so one outside the basic plane is asked about as
    // two halves. Empty text is accepted.
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input) {
            if (!accepts_(c.unicode()))
                return Invalid;
        }
        return Acceptable;
    }

private:
    std::function<bool(char16_t)> accepts_;
};

// The field's own editing shortcuts: select all, copy, cut, paste and undo act on its text, not on the window.
bool IsEditingShortcut(const ui::KeyboardEvent& event)
{
    if (event.GetModKey() != ui::kModKey_Command)
        return false;
    switch (event.GetCharacter()) {
    case u'a': case u'c': case u'x': case u'v': case u'z':
        return true;
    default:
        return false;
    }
}

}

struct UI_TextEdit::Impl {
    // The check goes through the edit's pointer at typing time, so a subclass's AcceptsCharacter
    // decides.
    explicit Impl(UI_TextEdit* edit)
        : line(new QLineEdit), native(edit, line),
          validator([edit](char16_t c) { return edit->AcceptsCharacter(c); })
    {
        line->setValidator(&validator);
    }
    // The validator is declared last and so destroyed first; the line lets go of it before that.
    ~Impl() { line->setValidator(nullptr); }
    QLineEdit* line;
    ui::NativeChild native;
    CharacterValidator validator;
};

UI_TextEdit::UI_TextEdit(uint32_t flags, int32_t alignment) : impl_(std::make_unique<Impl>(this)), flags_(flags)
{
    QLineEdit* line = impl_->line;
    line->setFrame(true);
    line->setAlignment(toAlignment(alignment));
    if (flags & kFlag_Password)
        line->setEchoMode(QLineEdit::Password);
    // The connections end with the native child, which is their context.
    QObject::connect(line, &QLineEdit::textEdited, &impl_->native, [this] {
        ui::UI_NodeManager::Get()->Guard([this] {
            const HoldWhileCalling held(this);
            UserEdited();
        });
    });
    QObject::connect(line, &QLineEdit::textChanged, &impl_->native, [this] {
        // A field still being made is held by no one, and so has no listeners.
        if (GetRefCount() > 0)
            ui::UI_NodeManager::Get()->Guard([this] { SendControlValueChangeMessage(); });
    });
    // During construction this runs the version of this class, not a subclass's, and gives the
    // line its theme font before a setter is called.
    TextChanged();
}

UI_TextEdit::~UI_TextEdit() = default;

void UI_TextEdit::SetValue(const std::u16string& text)
{
    // During a session the start text stays: if the user turns "abc" into "abcd" and code then
    // sets "xyz", Escape still brings back "abc".
    if (!IsEditing())
        sessionStart_ = text;
    // setText moves the cursor to the end and drops the selection and undo history, so equal text
    // is left alone.
    if (GetValue() != text)
        impl_->line->setText(ToQString(text));
}

std::u16string UI_TextEdit::GetValue() const { return FromQString(impl_->line->text()); }

void UI_TextEdit::SelectAll() { impl_->line->selectAll(); }

void UI_TextEdit::SetSelection(int32_t start, int32_t end)
{
    const int length = static_cast<int>(impl_->line->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // For a text of 5 characters, 2 and 99 become 2 and 5, a selection of length 3. An end before
    // the start gives a negative length, which QLineEdit selects leftwards.
    impl_->line->setSelection(start, end - start);
}

int32_t UI_TextEdit::GetSelectionStart() const
{
    const QLineEdit* line = impl_->line;
    // Without a selection both ends are the cursor position, so start equals end; QLineEdit itself
    // would answer -1 here.
    return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

int32_t UI_TextEdit::GetSelectionEnd() const
{
    const QLineEdit* line = impl_->line;
    return line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
}

void UI_TextEdit::SetErrorState(bool error)
{
    if (error_ == error)
        return;
    error_ = error;
    impl_->line->setStyleSheet(error ? QStringLiteral("QLineEdit { color: #c00000; }") : QString());
}

// A password is never copyable, and since Cut asks here too, it leaves the password's text in
// place.
bool UI_TextEdit::CanCopy() const { return impl_->line->hasSelectedText() && !IsPassword(); }

void UI_TextEdit::Copy()
{
    if (CanCopy())
        impl_->line->copy();
}

void UI_TextEdit::Cut()
{
    if (CanCopy())
        impl_->line->cut();
}

void UI_TextEdit::Paste() { impl_->line->paste(); }

void UI_TextEdit::SetPlaceholderText(const std::u16string& text) { impl_->line->setPlaceholderText(ToQString(text)); }

std::u16string UI_TextEdit::GetPlaceholderText() const { return FromQString(impl_->line->placeholderText()); }

void UI_TextEdit::NotifyWhenEditEnds(EditEndFunction function)
{
    // Empty functions are dropped here, which lets EndEdit call its listeners without a test.
    if (function)
        editEnded_.push_back(std::move(function));
}

void UI_TextEdit::UserEdited()
{
    // The first edit both begins and continues the change, so listeners get a step for it as well.
    if (!IsEditing())
        BeginInteractiveChange();
    ContinueInteractiveChange();
}

void UI_TextEdit::EndEdit(EditEnd reason)
{
    // The steps below run subclass code and callbacks and then use members again, so the field
    // must outlive them.
    const HoldWhileCalling held(this);
    // Every end is told, also of a session without edits: an in-place editor closes on it.
    if (reason == kEndedWithEscapeKey) {
        // Reverting comes before the cancel, while the session is still open, so the old text is
        // back when the cancel is told.
        RevertEdit();
        CancelInteractiveChange();
    } else {
        // Committing comes first, so the finish is told with the text the subclass settled on.
        CommitEdit();
        FinishInteractiveChange();
    }
    // The text now standing is the next session's start: after "abcd" is entered, a later Escape
    // returns to "abcd". This happens even when callbacks are off.
    sessionStart_ = GetValue();
    if (!ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return;
    // A listener may add another one, which could move the vector's storage; the copy keeps the
    // loop valid, and the new listener is first called at the next end.
    const std::vector<EditEndFunction> listeners = editEnded_;
    for (const EditEndFunction& listener : listeners)
        listener(this, reason);
}

bool UI_TextEdit::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (event.GetAction() != ui::kKeyboardAction_Down || UI_IsDisabled())
        return false;
    if (event.IsKey(ui::kKey_Return) || event.IsKey(ui::kKey_Enter)) {
        EndEdit(kEndedWithEnterKey);
        return false;
    }
    if (event.IsKey(ui::kKey_Escape)) {
        EndEdit(kEndedWithEscapeKey);
        return false;
    }
    return event.IsActionKeyChar() || IsEditingShortcut(event);
}

void UI_TextEdit::UI_FocusChanged(bool gained, ui::FocusChangeReason reason)
{
    UI_InteractiveControlView::UI_FocusChanged(gained, reason);
    // Focus loss ends the edit even right after Enter or Escape, so listeners can be called twice,
    // the second time with kEndedWithFocusChange.
    if (!gained)
        EndEdit(kEndedWithFocusChange);
    else if (reason == ui::kFocusChange_Window)
        SelectAll();
}

void UI_TextEdit::UI_SetLocalRectF(const ui::RectF& frame)
{
    UI_InteractiveControlView::UI_SetLocalRectF(frame);
    // The base must store the new frame first, as the native widget is synced to the node.
    impl_->native.Sync();
}

void UI_TextEdit::UI_Show(bool show)
{
    UI_InteractiveControlView::UI_Show(show);
    impl_->native.Sync();
}

// The line edit centres its line in the contents its style leaves inside the frame, less the text margins.
float UI_TextEdit::GetTextBaseline(vellam::SupplierInterface&, float height) const
{
    const QLineEdit* line = impl_->line;
    QStyleOptionFrame option;
    option.initFrom(line);
    // Uses the height asked for, not the widget's own, so a layout can ask before the field has
    // that size.
    option.rect = QRect(0, 0, std::max(line->width(), 1), qelcore::geom::ClampToPixels(std::round(height)));
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line).marginsRemoved(line->textMargins());
    const QFontMetrics metrics = line->fontMetrics();
    // The added 1 puts an odd spare pixel above the text. With contents at 3 and 18 high, a font
    // height of 15 and an ascent of 12, this is 3 + 2 + 12 = 17.
    return static_cast<float>(contents.y() + (contents.height() - metrics.height() + 1) / 2 + metrics.ascent());
}

// The field's text in the font labels draw with.
void UI_TextEdit::TextChanged()
{
    impl_->line->setFont(qt::ToQFont(ui::GetFontName(GetFontSizeId()), 0, GetFontSize()));
}

}
