// texteditor-script's interpreter: the window, the editor, its commands and what they print.
#include "tools/texteditor/TextEditorScript.h"

#include "qeltexteditor/IndentHandler.h"
#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextEditor.h"
#include "toolkit/editing/EditingComponent.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "tools/texteditor/ScriptText.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace texteditor_script {

namespace {

using namespace qeltexteditor;
using qelui::ui::RectF;
using Args = std::vector<Token>;

// Runs a script against a live text editor in a window of its own, one command a line, and prints
// what the editor answers. RunScript splits each line into tokens and hands them to a Session,
// which looks the command up in a table, checks the number of arguments, runs it and lets the
// editor paint before the next line. Bad input anywhere below is thrown as BadLine and caught only
// in RunScript, which reports the line and ends the script. Traced messages, notifications and
// printouts share one output stream, so their order there is the order in which they happened.
constexpr float kWidth = 600;
constexpr float kHeight = 400;
// Scintilla packs a line's fold depth and its flags into one number: the depth counts up from the
// base in the low twelve bits, and the header flag marks a line that can be folded.
constexpr int32_t kLevelBase = 0x400;
constexpr int32_t kLevelNumberMask = 0x0FFF;
constexpr int32_t kLevelHeader = 0x2000;
// The number of Scintilla's predefined style for line numbers.
constexpr int32_t kLineNumberStyle = 33;
// Indentation arithmetic stays far from overflow.
constexpr int32_t kMaxIndent = 1000;

// A bad line: the reason goes to standard error and the script ends.
struct BadLine {
    std::string reason;
};

// Takes an unquoted decimal number within the bounds, both included. The range is checked on the
// 64-bit value, so 3000000000 is refused rather than wrapped by the cast. errno is cleared first,
// because strtoll sets it on overflow but leaves it alone on success.
int32_t Number(const Token& token, int32_t low = INT32_MIN, int32_t high = INT32_MAX)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(token.text.c_str(), &end, 10);
    if (token.quoted || token.text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw BadLine{"bad number " + token.text};
    return static_cast<int32_t>(value);
}

// The reference points into the token and holds only as long as the command's arguments do.
const std::string& Text(const Token& token)
{
    if (!token.quoted)
        throw BadLine{"expected a quoted text, got " + token.text};
    return token.text;
}

// Unlike Number, this does not look at the quotes: "on" in quotes passes too.
bool OnOff(const Token& token)
{
    if (token.text == "on" || token.text == "off")
        return token.text == "on";
    throw BadLine{"expected on or off, got " + token.text};
}

// The editor of the script: prints the records its handlers get while asked to.
class ScriptEditor : public UI_TextEditor {
public:
    explicit ScriptEditor(std::ostream& out) : out_(out) {}
    bool printNotifications = false;

    // The record is printed before the base class acts on it, so its line stands ahead of any
    // messages traced while it is handled. The same order holds in the two handlers below.
    bool HandleMarginClick(UI_TextNotification* notification) override
    {
        Print(*notification);
        return UI_TextEditor::HandleMarginClick(notification);
    }
    bool HandleModified(UI_TextNotification* notification) override
    {
        Print(*notification);
        return UI_TextEditor::HandleModified(notification);
    }
    bool HandleNotification(UI_TextNotification* notification) override
    {
        Print(*notification);
        return UI_TextEditor::HandleNotification(notification);
    }
    // The component's answer to a message no gate passes, for the printouts.
    intptr_t Ask(uint32_t message, intptr_t word = 0, intptr_t value = 0)
    {
        // Without a component window the answer is 0, so printouts still work when the component
        // could not be created.
        return GetView()->HasWindow() ? GetView()->Send(message, word, value) : 0;
    }

private:
    void Print(const UI_TextNotification& n)
    {
        if (printNotifications)
            out_ << "notify " << n.kind << " position " << n.position << " ch " << n.ch << " modifiers " << n.modifiers
                 << " modtype " << n.modificationType << " lines " << n.linesAdded << " updated " << n.updated << '\n';
    }
    std::ostream& out_;
};

// Holds the window, the editor and the command table for one script. The commands and the send
// observer capture this, so a session must stay where it was built: a copy's commands would act on
// the first one.
class Session {
public:
    Session(const Options& options, std::ostream& out) : out_(out)
    {
        window_ = new qelui::ui::OS_Window;
        window_->UI_SetLocalRectF(RectF(0, 0, kWidth, kHeight));
        // The switch is static and so reaches beyond this editor. It is set just around the
        // construction and turned off again right after it.
        editing::EditingComponent::SetCreationFailsForTesting(options.noComponent);
        editor_ = new ScriptEditor(out);
        editing::EditingComponent::SetCreationFailsForTesting(false);
        editor_->UI_SetLocalRectF(RectF(0, 0, kWidth, kHeight));
        window_->ChildPushBack(editor_);
        window_->UI_Show(true);
        // In Scintilla, clearing the styles copies the default style to all the others, so the
        // default font and size have to be set first.
        editor_->SetFontName(LexerUnit::DEFAULT, "DejaVu Sans Mono");
        editor_->SetFontSize(LexerUnit::DEFAULT, 10);
        editor_->StyleClearAll();
        editor_->SetFocus(true);
        // Installed after the set-up, and silent until the trace command, since the flag is read
        // at each message. Arguments that are texts print quoted, the others as numbers.
        editor_->GetView()->SetSendObserver(
            [this](uint32_t message, intptr_t word, intptr_t value, const TextString* wordText, const TextString* valueText) {
                if (tracing_)
                    out_ << "send " << message << ' ' << (wordText ? Quote(*wordText) : std::to_string(word)) << ' '
                         << (valueText ? Quote(*valueText) : std::to_string(value)) << '\n';
            });
        Settle();
        AddCommands();
    }
    ~Session()
    {
        // The children go while the members still hold the window and the editor; those references
        // are released only after this body has run.
        window_->DeleteChildren();
        QApplication::processEvents();
    }

    // Needs at least one token. A command name in quotes is refused like an unknown one. As the
    // count is checked here, a command may index its required arguments without a check of its
    // own.
    void Run(const Args& tokens)
    {
        const auto command = commands_.find(tokens[0].text);
        if (tokens[0].quoted || command == commands_.end())
            throw BadLine{"unknown command " + tokens[0].text};
        const Args args(tokens.begin() + 1, tokens.end());
        if (args.size() < command->second.least || args.size() > command->second.most)
            throw BadLine{"wrong number of arguments for " + tokens[0].text};
        command->second.run(args);
        // Notifications that come with painting are thus printed under the command that caused
        // them, before the next line runs.
        Settle();
    }

    // False both when there is no platform widget to grab and when the file cannot be written.
    bool SavePng(const std::filesystem::path& file) const
    {
        auto* widget = static_cast<QWidget*>(window_->GetPlatformWindow());
        return widget && widget->grab().save(QString::fromStdString(file.string()), "PNG");
    }

private:
    // The bounds on the number of arguments, both included; the command's own name is not counted.
    struct Command {
        size_t least;
        size_t most;
        std::function<void(const Args&)> run;
    };

    void Add(const std::string& name, size_t least, size_t most, std::function<void(const Args&)> run)
    {
        commands_[name] = {least, most, std::move(run)};
    }
    // Queries print without being traced.
    void AddQuery(const std::string& name, std::function<void()> print)
    {
        Add(name, 0, 0, [this, print](const Args&) {
            // The flag is put back to what it was, so a query between two traced commands does not
            // end the trace.
            const bool tracing = tracing_;
            tracing_ = false;
            print();
            tracing_ = tracing;
        });
    }
    void AddCommands();
    void AddOptions();
    void AddKeys();
    void AddPrintouts();

    // May be null, so each caller tests the result before using it.
    QAbstractScrollArea* Widget() const { return static_cast<QAbstractScrollArea*>(editor_->GetView()->GetWidget()); }
    IndentHandler& Indent() const { return *editor_->GetIndentHandler(); }

    // Lets the component paint, which is when it reports its user-interface updates.
    void Settle()
    {
        // repaint paints at once, where update would only queue it. The events that painting
        // leaves behind are then taken by processEvents.
        if (QAbstractScrollArea* widget = Widget())
            widget->viewport()->repaint();
        QApplication::processEvents();
    }
    void SendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers)
    {
        QWidget* widget = Widget();
        if (!widget)
            return;
        // sendEvent delivers directly and returns when the event is handled, so both events can
        // live on the stack and the press is finished before the release.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(widget, &release);
        Settle();
    }
    // Newline and tab go as their own keys, Return carrying "\r" as its text. For other characters
    // the key code is the upper-case letter, as Qt numbers its letter keys: 'a' is sent as key
    // 0x41 with the text "a".
    void TypeCharacter(QChar c)
    {
        if (c == '\n')
            return SendKey(Qt::Key_Return, "\r", Qt::NoModifier);
        if (c == '\t')
            return SendKey(Qt::Key_Tab, "\t", Qt::NoModifier);
        SendKey(c.toUpper().unicode(), QString(c), Qt::NoModifier);
    }
    void Key(const Args& args);
    void MarginClick(const Args& args);
    void PrintLines(bool styles);

    std::ostream& out_;
    boost::intrusive_ptr<qelui::ui::OS_Window> window_;
    boost::intrusive_ptr<ScriptEditor> editor_;
    std::map<std::string, Command> commands_;
    bool tracing_ = false;
};

void Session::AddCommands()
{
    Add("size", 2, 2, [this](const Args& a) {
        // The bounds keep the frame from being empty, and the window and the editor get the same
        // one so that the editor goes on filling it.
        const RectF frame(0, 0, static_cast<float>(Number(a[0], 1, 10000)), static_cast<float>(Number(a[1], 1, 10000)));
        window_->UI_SetLocalRectF(frame);
        editor_->UI_SetLocalRectF(frame);
    });
    Add("lexer", 1, 1, [this](const Args& a) {
        static const std::map<std::string, Lexer> lexers = {{"NOTSET", Lexer::NOTSET}, {"CPP", Lexer::CPP},
            {"CSS", Lexer::CSS}, {"HTML", Lexer::HTML}, {"LUA", Lexer::LUA}, {"XML", Lexer::XML}, {"VULD", Lexer::VULD}};
        // The name is looked up before the editor is touched, so an unknown lexer changes nothing.
        // The text is coloured again at once, so a styles command after it sees the new lexer.
        const auto lexer = lexers.find(a[0].text);
        if (lexer == lexers.end())
            throw BadLine{"unknown lexer " + a[0].text};
        editor_->SetLexer(lexer->second);
        editor_->Colorize();
    });
    Add("words", 2, 2, [this](const Args& a) { editor_->SetLexerWordList(Number(a[0]), Text(a[1])); });
    Add("set", 1, 1, [this](const Args& a) { editor_->SetText(Text(a[0])); });
    Add("select", 2, 2, [this](const Args& a) { editor_->SetSelection({Number(a[0]), Number(a[1])}); });
    Add("caret", 1, 1, [this](const Args& a) { editor_->GoToPosition(Number(a[0])); });
    Add("folding", 0, 0, [this](const Args&) { editor_->EnableFolding(); });
    Add("markersonclick", 0, 0, [this](const Args&) { editor_->EnableMarkersOnClick(); });
    Add("preset", 1, 1, [this](const Args& a) { editor_->SetFoldingPreset(static_cast<FoldingPreset>(Number(a[0]))); });
    // Zero is taken as an indent width but not as a tab width, whose lower bound is 1.
    Add("indent", 1, 1, [this](const Args& a) { editor_->SetIndentWidth(Number(a[0], 0, kMaxIndent)); });
    Add("tabwidth", 1, 1, [this](const Args& a) { editor_->SetTabWidth(Number(a[0], 1, kMaxIndent)); });
    Add("flags", 1, 1, [this](const Args& a) { editor_->SetSearchFlags(Number(a[0])); });
    Add("find", 1, 1, [this](const Args& a) { editor_->FindNext(Text(a[0])); });
    Add("findprev", 1, 1, [this](const Args& a) { editor_->FindPrev(Text(a[0])); });
    Add("replace", 2, 2, [this](const Args& a) { editor_->ReplaceOnce(Text(a[0]), Text(a[1])); });
    Add("replaceall", 2, 2, [this](const Args& a) { editor_->ReplaceAll(Text(a[0]), Text(a[1])); });
    // The table only knows bounds, so one to three lets two arguments through, and these are
    // refused here. Without a range, -1 is passed for both ends.
    Add("count", 1, 3, [this](const Args& a) {
        if (a.size() == 2)
            throw BadLine{"count takes a text and either no range or START END"};
        const int32_t start = a.size() == 3 ? Number(a[1]) : -1;
        const int32_t end = a.size() == 3 ? Number(a[2]) : -1;
        out_ << "count " << editor_->FindCount(Text(a[0]), start, end) << '\n';
    });
    Add("comment", 0, 0, [this](const Args&) { editor_->CommentSelection(); });
    Add("uncomment", 0, 0, [this](const Args&) { editor_->UncommentSelection(); });
    Add("shortcut", 3, 3, [this](const Args& a) {
        if (a[0].text.size() != 1 || (a[2].text != "clear" && a[2].text != "assign"))
            throw BadLine{"shortcut takes a character, modifier flags and clear or assign"};
        // The cast to unsigned char keeps a byte above 0x7F from becoming a negative key. The
        // flags were checked against 0 to 255, so narrowing them loses nothing.
        editor_->ClearShortcut(static_cast<unsigned char>(a[0].text[0]), static_cast<uint8_t>(Number(a[1], 0, 255)),
                               a[2].text == "clear");
    });
    Add("clearextended", 0, 0, [this](const Args&) { editor_->ClearExtendedShortcuts(); });
    Add("togglefold", 0, 1, [this](const Args& a) {
        // With no argument the editor picks the line itself, through the overload without a
        // parameter.
        if (a.empty())
            editor_->ToggleFold();
        else
            editor_->ToggleFold(Number(a[0]));
    });
    Add("toggleallfolds", 0, 0, [this](const Args&) { editor_->ToggleAllFolds(); });
    Add("marker", 1, 1, [this](const Args& a) { editor_->MarkerToggle(Number(a[0])); });
    Add("markernext", 1, 2, [this](const Args& a) {
        if ((a[0].text != "fwd" && a[0].text != "back") || (a.size() == 2 && a[1].text != "select"))
            throw BadLine{"markernext takes fwd or back and an optional select"};
        // A second argument can only be "select" by now, so its presence alone is the flag.
        editor_->MarkerNext(a[0].text == "fwd", a.size() == 2);
    });
    Add("markerclear", 0, 0, [this](const Args&) { editor_->MarkerClearAll(); });
    Add("marginclick", 2, 4, [this](const Args& a) { MarginClick(a); });
    Add("trace", 1, 1, [this](const Args& a) { tracing_ = OnOff(a[0]); });
    Add("notify", 1, 1, [this](const Args& a) { editor_->printNotifications = OnOff(a[0]); });
    AddOptions();
    AddKeys();
    AddPrintouts();
}

void Session::AddOptions()
{
    using Setter = std::function<void(bool)>;
    const std::map<std::string, Setter> options = {
        {"autoindent", [this](bool on) { editor_->EnableAutoIndent(on); }},
        {"braceinsert", [this](bool on) { editor_->EnableBraceInsert(on); }},
        {"bracematch", [this](bool on) { editor_->EnableBraceMatching(on); }},
        {"bracesloppy", [this](bool on) { Indent().SetBracesSloppy(on); }},
        {"guide", [this](bool on) { Indent().SetHighlightGuide(on); }},
        {"linenumbers", [this](bool on) { editor_->ShowLineNumbers(on); }},
        {"foldmargin", [this](bool on) { editor_->ShowFoldingMargin(on); }},
        {"readonly", [this](bool on) { editor_->SetReadOnlyMode(on); }},
        {"usetabs", [this](bool on) { editor_->SetUseTabs(on); }},
    };
    // The map is copied into the command, since the local one is gone when this method returns.
    // The setters in it reach the editor through the captured session.
    Add("option", 2, 2, [options](const Args& a) {
        const auto option = options.find(a[0].text);
        if (option == options.end())
            throw BadLine{"unknown option " + a[0].text};
        // The state is read only after the name was found, so an unknown option is reported ahead
        // of a bad on or off.
        option->second(OnOff(a[1]));
    });
}

void Session::AddKeys()
{
    Add("type", 1, 1, [this](const Args& a) {
        // The length is passed along so that a zero byte written as \x00 does not cut the text
        // short.
        for (const QChar c : QString::fromUtf8(Text(a[0]).c_str(), static_cast<int>(Text(a[0]).size())))
            TypeCharacter(c);
    });
    Add("key", 1, 4, [this](const Args& a) { Key(a); });
}

// The first argument is a key's name or a single character, the rest are modifiers. All of them
// are checked before anything is sent, so a bad line presses no key.
void Session::Key(const Args& args)
{
    static const std::map<std::string, int> keys = {{"Return", Qt::Key_Return}, {"Tab", Qt::Key_Tab},
        {"BackSpace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
        {"Escape", Qt::Key_Escape}};
    static const std::map<std::string, Qt::KeyboardModifier> modifierNames = {
        {"ctrl", Qt::ControlModifier}, {"shift", Qt::ShiftModifier}, {"alt", Qt::AltModifier}};
    Qt::KeyboardModifiers modifiers;
    for (size_t i = 1; i < args.size(); ++i) {
        const auto modifier = modifierNames.find(args[i].text);
        if (modifier == modifierNames.end())
            throw BadLine{"unknown modifier " + args[i].text};
        modifiers |= modifier->second;
    }
    const std::string& name = args[0].text;
    const auto key = keys.find(name);
    if (key != keys.end()) {
        // The text that goes with the key event; keys that only move or delete forward have none.
        const QString text = name == "Return" ? "\r" : name == "Tab" ? "\t" : name == "BackSpace" ? "\b" : "";
        return SendKey(key->second, text, modifiers);
    }
    const QString character = QString::fromUtf8(name.c_str(), static_cast<int>(name.size()));
    // Counted after decoding, so a letter that takes two bytes in UTF-8 still passes as one
    // character.
    if (character.size() != 1)
        throw BadLine{"unknown key " + name};
    // With Ctrl or Alt the key types nothing.
    const bool types = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    // "key a shift" sends key 0x41 with the text "A", and "key a ctrl" sends the same key with no
    // text.
    const QString text = types ? (modifiers & Qt::ShiftModifier ? character.toUpper() : character) : QString();
    SendKey(character[0].toUpper().unicode(), text, modifiers);
}

void Session::MarginClick(const Args& args)
{
    // Five margins, 0 to 4, the same ones that the margins command prints.
    const int32_t margin = Number(args[0], 0, 4);
    const int32_t line = Number(args[1], 0);
    Qt::KeyboardModifiers modifiers;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i].text == "ctrl")
            modifiers |= Qt::ControlModifier;
        else if (args[i].text == "shift")
            modifiers |= Qt::ShiftModifier;
        else
            throw BadLine{"unknown modifier " + args[i].text};
    }
    QAbstractScrollArea* widget = Widget();
    if (!widget)
        return;
    // The click lands in the middle of the margin: all widths to its left plus half its own. With
    // widths of 20, 0 and 12, margin 2 is hit at 20 + 0 + 6 = 26.
    intptr_t x = 0;
    for (int32_t m = 0; m < margin; ++m)
        x += editor_->Ask(sci::SCI_GETMARGINWIDTHN, m);
    x += editor_->Ask(sci::SCI_GETMARGINWIDTHN, margin) / 2;
    // The line's top comes from the position of its first character; half the text height is added
    // to hit the middle of the line.
    const intptr_t top = editor_->Ask(sci::SCI_POINTYFROMPOSITION, 0, editor_->Ask(sci::SCI_POSITIONFROMLINE, line));
    const QPointF point(static_cast<double>(x), static_cast<double>(top + editor_->Ask(sci::SCI_TEXTHEIGHT, line) / 2));
    const QPointF global = widget->viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget->viewport(), &press);
    // Qt's buttons argument is the state after the event, so the left button is held in the press
    // and no longer in the release.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget->viewport(), &release);
}

// Prints one record for each line, either the text with its indentation or the style of each byte.
// The end position leaves out the line break.
void Session::PrintLines(bool styles)
{
    const int32_t count = editor_->GetLineCount();
    for (int32_t line = 0; line < count; ++line) {
        const int32_t start = editor_->GetPositionFromLine(line);
        const int32_t end = editor_->GetLineEndPosition(line);
        if (!styles) {
            // The text is cut to the distance between the two positions, which drops the line
            // break. max keeps a negative distance from turning into a huge size_t.
            const TextString text = editor_->GetLine(line);
            out_ << "line " << line << ' ' << editor_->GetLineIndentation(line) << ' '
                 << Quote(text.substr(0, static_cast<size_t>(std::max(end - start, 0)))) << '\n';
            continue;
        }
        out_ << "styles " << line;
        for (int32_t position = start; position < end; ++position)
            out_ << ' ' << static_cast<int>(editor_->GetStyleAt(position));
        out_ << '\n';
    }
}

void Session::AddPrintouts()
{
    AddQuery("print", [this] {
        out_ << "text " << Quote(editor_->GetText()) << '\n';
        // The anchor comes first and the caret second, so a selection made backwards shows the
        // larger number first.
        out_ << "sel " << editor_->Ask(sci::SCI_GETANCHOR) << ' ' << editor_->GetCurrentPosition() << '\n';
    });
    AddQuery("lines", [this] { PrintLines(false); });
    AddQuery("styles", [this] { PrintLines(true); });
    AddQuery("margins", [this] {
        for (int32_t margin = 0; margin < 5; ++margin)
            out_ << "margin " << margin << ' ' << editor_->Ask(sci::SCI_GETMARGINWIDTHN, margin) << '\n';
        // Asked with a text, so it cannot go through Ask and repeats its test for a window. The
        // result is the width of one digit in the line number style, against which the margin can
        // be judged.
        const TextString nine = "9";
        const intptr_t digit = editor_->GetView()->HasWindow()
                                   ? editor_->GetView()->SendText(sci::SCI_TEXTWIDTH, kLineNumberStyle, nine)
                                   : 0;
        out_ << "digit " << digit << '\n';
        out_ << "scroll " << editor_->Ask(sci::SCI_GETSCROLLWIDTH) << '\n';
    });
    AddQuery("folds", [this] {
        const int32_t count = editor_->GetLineCount();
        for (int32_t line = 0; line < count; ++line) {
            // For a level of 0x2401 the mask leaves 0x401, less the base that is depth 1, and the
            // bit 0x2000 makes the line a header.
            const auto level = static_cast<int32_t>(editor_->Ask(sci::SCI_GETFOLDLEVEL, line));
            out_ << "fold " << line << ' ' << (level & kLevelNumberMask) - kLevelBase << ' '
                 << (level & kLevelHeader ? "header" : "-") << ' '
                 << (editor_->Ask(sci::SCI_GETFOLDEXPANDED, line) ? "open" : "closed") << ' '
                 << (editor_->Ask(sci::SCI_GETLINEVISIBLE, line) ? "shown" : "hidden") << '\n';
        }
    });
    AddQuery("markers", [this] {
        out_ << "markers";
        const int32_t count = editor_->GetLineCount();
        // The answer is a bit mask with bit n for marker n, so the 2 selects marker 1.
        for (int32_t line = 0; line < count; ++line)
            if (editor_->Ask(sci::SCI_MARKERGET, line) & 2)
                out_ << ' ' << line;
        out_ << '\n';
    });
}

}

// Stops at the first bad line, and then no PNG is saved. Blank lines and comments are counted too,
// so the number in the message is that of the line in the file.
int RunScript(std::istream& script, const Options& options, std::ostream& out, std::ostream& errors)
{
    Session session(options, out);
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        // A fresh string for each line, because the tokenizer keeps a reason that is already set.
        std::string reason;
        try {
            const auto tokens = Tokenize(line, reason);
            if (!tokens)
                throw BadLine{reason};
            // Run looks at the first token without a check, so lines with none must not reach it.
            if (!tokens->empty())
                session.Run(*tokens);
        } catch (const BadLine& bad) {
            // Flushed first so that the script's output stands before the message when both
            // streams go to the same place.
            out.flush();
            errors << "line " << number << ": " << bad.reason << '\n';
            return kExitBadLine;
        }
    }
    out.flush();
    // The picture shows the state after the last line. An empty path means that none was asked
    // for.
    if (!options.png.empty() && !session.SavePng(options.png)) {
        errors << "cannot write " << options.png.string() << '\n';
        return kExitUnreadable;
    }
    return kExitOk;
}

// The file is opened before a session exists, so a script that cannot be read brings up no window.
// It shares its exit status with a PNG that cannot be written.
int RunScriptFile(const std::filesystem::path& file, const Options& options, std::ostream& out, std::ostream& errors)
{
    std::ifstream script(file);
    if (!script) {
        errors << "cannot read " << file.string() << '\n';
        return kExitUnreadable;
    }
    return RunScript(script, options, out, errors);
}

}
