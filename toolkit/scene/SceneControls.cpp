// Controls in scenes: each kind made from its line, listened to, set and read back.
#include "toolkit/scene/SceneControls.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_Knob.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/scene/Scene.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace toolkit::scene {

using namespace qelui::controls;
using qelui::ui::RectF;
using qelui::ui::UI_Node;
using qelui::ui::UI_NodeP;
using Words = Scene::Words;

namespace {

// Writes a number with four decimals, so 0.5 becomes "0.5000" and printed values compare as text.
// The largest float has 39 digits before the point, which with sign and decimals still fits the 64
// characters; snprintf would cut anything longer.
std::string fixed(double value)
{
    char text[64];
    // Negative zero compares equal to 0, so the test swaps it for plain 0.0; otherwise it would
    // print as "-0.0000" and differ from an ordinary zero.
    std::snprintf(text, sizeof text, "%.4f", value == 0 ? 0.0 : value);
    return text;
}

// Rebuilds free text from the words at index from onward, with one space between them: {"put",
// "t", "Hello", "there"} from 2 gives "Hello there". When from is at or past the end the result is
// an empty string.
std::u16string joined(const Words& words, size_t from)
{
    std::string text;
    for (size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return qelcore::utility::UTF8to16(text);
}

// Reads a whole number by way of Scene::Number, so it shares float's precision: whole numbers are
// exact up to 16777216, and 16777217 comes back as 16777216.
int32_t integer(const std::string& word)
{
    const float value = Scene::Number(word);
    // The floor test rejects fractions such as 2.5 and also NaN, which is unequal to itself. The
    // limit of 1e9 rejects infinity and keeps the cast below within int32_t, where an out-of-range
    // float would be undefined behaviour.
    if (value != std::floor(value) || std::fabs(value) > 1e9f)
        throw SceneError("not an integer: " + word);
    return static_cast<int32_t>(value);
}

// Keys for the menus that controls open: those of the "menu" line, else Escape.
class MenuKeys : public QObject {
public:
    // Filtering on the application object lets this see the events of menus it has no pointer to.
    // A QApplication must already exist here and must still exist when the destructor runs.
    MenuKeys() { qApp->installEventFilter(this); }
    ~MenuKeys() override { qApp->removeEventFilter(this); }
    // Replaces whatever was armed before rather than adding to it; an empty list brings back the
    // Escape default.
    void Arm(std::vector<int> keys) { keys_ = std::move(keys); }

protected:
    // Waits for a QMenu to be shown and schedules its key presses. It returns false on each path,
    // so the menu still handles its own Show event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::Show)
            return false;
        // The keys serve one menu only: they are copied for the timer and the member is cleared,
        // so the next menu shown gets Escape unless a new "menu" line arms it.
        std::vector<int> keys = keys_.empty() ? std::vector<int>{Qt::Key_Escape} : keys_;
        keys_.clear();
        // A zero timer runs the presses from the event loop after the Show event is done. That
        // includes the nested loop of QMenu::exec, whose caller is blocked and could not send keys
        // itself. With menu as the context object, Qt drops the call if the menu is destroyed
        // first.
        QTimer::singleShot(0, menu, [menu, keys] {
            for (const int key : keys) {
                // sendEvent delivers at once and does not take ownership, so the event can live on
                // the stack.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(menu, &press);
            }
        });
        return false;
    }

private:
    // Presses for the next menu shown, in order; empty stands for a single Escape.
    std::vector<int> keys_;
};

// Prints what a control tells.
struct Printer {
    // Must outlive the controls, since their callbacks keep a pointer to this stream.
    std::ostream& out;
    std::string id;

    // The callbacks copy the id and the stream's address instead of capturing this, because
    // makeControl calls Listen on a temporary Printer that is gone before the first message
    // arrives.
    void Listen(UI_ControlView& control) const
    {
        control.NotifyWhenChanged([out = &out, id = id](const MessageT&) { *out << "changed " << id << '\n'; });
        if (auto* interactive = dynamic_cast<UI_InteractiveControlView*>(&control)) {
            interactive->NotifyWhenChangedInteractively([out = &out, id = id](const MessageT& message) {
                // Indexed by the number from GetChangeMessage, so the order of the names must
                // follow that numbering: 0 prints "begin" and 3 prints "cancel".
                static const char* const steps[] = {"begin", "continue", "finish", "cancel"};
                const auto step = static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage();
                *out << "interactive " << id << ' ' << steps[step] << '\n';
            });
        }
    }
};

using Maker = std::function<UI_NodeP(Scene&, const Printer&, const Words&)>;

// Checks how many words follow the eight fixed ones (control, ID, PARENT, KIND, L, T, W, H). A
// picture line ending in "icon toggle" has 10 words, so its count is 2.
void expectArguments(const Words& words, size_t least, size_t most, const char* usage)
{
    // With fewer than 8 words this unsigned subtraction wraps to a huge number; the size test
    // comes first in the condition below, so the wrapped count decides nothing.
    const size_t count = words.size() - 8;
    if (words.size() < 8 || count < least || count > most)
        throw SceneError(std::string("usage: control ID PARENT ") + usage);
}

// Prints the supply flags each time they change; supplies no picture.
std::shared_ptr<ImageSupplyFunction> printingSupply(const Printer& printer)
{
    // Held by shared_ptr so that copies of the callback compare against the same last flags. It
    // starts at 0, so a first request with flags 0 prints nothing; the sequence 0, 1, 1, 0 prints
    // 1 and then 0.
    auto last = std::make_shared<int>(0);
    return std::make_shared<ImageSupplyFunction>([out = &printer.out, id = printer.id, last](const MessageT& message) {
        const int flags = static_cast<const UI_PictureSupplyMessage&>(message).GetStateFlags();
        if (flags != *last)
            *out << "picture " << id << ' ' << flags << '\n';
        *last = flags;
    });
}

// A sub view of a control, named ID.SUFFIX in the scene.
void nameSubView(Scene& scene, const Printer& printer, const char* suffix, UI_Node* view)
{
    // The content view of a section "s" becomes "s.c", a name that later lines can give as their
    // PARENT to put controls inside it.
    const std::string id = printer.id + "." + suffix;
    view->UI_SetNodeID(id);
    scene.AddNode(id, view);
}

// Maps the KIND word to the function that builds it, filled once on the first call. A maker reads
// its own arguments from w[8] onward and returns a control without id, frame or parent, which
// makeControl then supplies. Callbacks that must be given while building are set here through the
// Printer.
const std::map<std::string, Maker>& makers()
{
    static const std::map<std::string, Maker> table = {
        {"checkbox", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "checkbox");
             return UI_NodeP(new UI_Checkbox);
         }},
        {"radio", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "radio");
             return UI_NodeP(new UI_RadioButton);
         }},
        {"radiogroup", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "radiogroup");
             return UI_NodeP(new UI_RadioGroup);
         }},
        {"popup", [](Scene&, const Printer& p, const Words& w) {
             // There is no count check, as any number of items is allowed, even none. Starting at
             // index 8 relies on makeControl having refused shorter lines.
             boost::intrusive_ptr<UI_Popup> popup(new UI_Popup);
             for (size_t i = 8; i < w.size(); ++i)
                 popup->AddItem(qelcore::utility::UTF8to16(w[i]));
             return UI_NodeP(popup);
         }},
        {"picture", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 1, 2, "picture NAME [toggle]");
             // Ten words mean the optional argument is present, and "toggle" is its only accepted
             // value.
             if (w.size() == 10 && w[9] != "toggle")
                 throw SceneError("usage: control ID PARENT picture NAME [toggle]");
             boost::intrusive_ptr<UI_PictureButton> picture(new UI_PictureButton);
             // Nine words give a spring-loaded button; the tenth, "toggle", turns that off.
             picture->SetSpringLoaded(w.size() != 10);
             // Installed before the name is set, so that a picture request caused by naming would
             // already reach the printer.
             picture->SetImageSupplyFunction(printingSupply(p));
             picture->SetImageBaseName(w[8]);
             return UI_NodeP(picture);
         }},
        {"disclosure", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "disclosure");
             return UI_NodeP(new UI_DisclosureTriangleButton);
         }},
        {"buttonbar", [](Scene&, const Printer& p, const Words& w) {
             boost::intrusive_ptr<UI_ButtonBar> bar(new UI_ButtonBar);
             for (size_t i = 8; i < w.size(); ++i) {
                 // Splits at the first '=', so a label cannot contain one: "On=1" gives label "On"
                 // and value 1, and "=2" gives an empty label. If a later button is malformed, the
                 // throw releases the half-filled bar through its intrusive_ptr.
                 const size_t equals = w[i].find('=');
                 if (equals == std::string::npos)
                     throw SceneError("a button is LABEL=VALUE: " + w[i]);
                 bar->AddTextButton(qelcore::utility::UTF8to16(w[i].substr(0, equals)), integer(w[i].substr(equals + 1)));
             }
             return UI_NodeP(bar);
         }},
        {"slider", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1, "slider DIR");
             return UI_NodeP(new UI_Slider(integer(w[8])));
         }},
        {"knob", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "knob");
             return UI_NodeP(new UI_Knob);
         }},
        {"scrollbar", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1, "scrollbar FLAGS");
             // A negative word wraps when cast to unsigned, so -1 sets all 32 bits.
             return UI_NodeP(new UI_ScrollBar(static_cast<uint32_t>(integer(w[8]))));
         }},
        {"scrollview", [](Scene& s, const Printer& p, const Words& w) {
             expectArguments(w, 3, 3, "scrollview FLAGS CW CH");
             // CW and CH size the scrolled content, while W and H size the view around it. The
             // content gets its rectangle before the view is constructed with it, and is named
             // ID.c so that controls can be placed in it.
             boost::intrusive_ptr<qelui::ui::UI_SubView> content(new qelui::ui::UI_SubView);
             content->UI_SetLocalRectF(RectF(0, 0, Scene::Number(w[9]), Scene::Number(w[10])));
             boost::intrusive_ptr<UI_ScrollView> view(new UI_ScrollView(static_cast<uint32_t>(integer(w[8])), content));
             nameSubView(s, p, "c", content.get());
             return UI_NodeP(view);
         }},
        {"progress", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "progress");
             return UI_NodeP(new UI_ProgressBar);
         }},
        {"hotnumber", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "hotnumber");
             return UI_NodeP(new UI_HotTextNumber);
         }},
        {"listbox", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1000, "listbox FLAGS ITEM...");
             const int32_t flags = integer(w[8]);
             // The low four bits become the four constructor switches in order: FLAGS 5 is 4 + 1
             // and passes true, false, true, false.
             boost::intrusive_ptr<UI_ListBox> list(new UI_ListBox(flags & 1, flags & 2, flags & 4, flags & 8));
             // The index handed to the callback is left out of the line; a "get" line shows which
             // items are selected.
             list->SetItemSelectedCallback(std::make_shared<UI_ListBox::ItemSelectedFunction>(
                 [out = &p.out, id = p.id](uint32_t) { *out << "itemselected " << id << '\n'; }));
             for (size_t i = 9; i < w.size(); ++i)
                 list->AppendItem(qelcore::utility::UTF8to16(w[i]));
             return UI_NodeP(list);
         }},
        {"section", [](Scene& s, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1000, "section LABEL");
             boost::intrusive_ptr<UI_SectionView> section(new UI_SectionView(joined(w, 8), true));
             // Added after construction, so the state the section starts in is not reported, only
             // what follows.
             section->AddOpenedStateChangedCallback(std::make_shared<UI_SectionView::OpenedStateChangedFunction>(
                 [out = &p.out, id = p.id](UI_SectionView* opened) {
                     *out << "opened " << id << ' ' << (opened->GetOpened() ? 1 : 0) << '\n';
                 }));
             nameSubView(s, p, "c", section->GetContentView());
             return UI_NodeP(section);
         }},
        {"splitter", [](Scene& s, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1, "splitter DIR");
             boost::intrusive_ptr<UI_SplitterView> splitter(new UI_SplitterView(integer(w[8])));
             splitter->SetTopLeftView(new qelui::ui::UI_SubView);
             splitter->SetBottomRightView(new qelui::ui::UI_SubView);
             // Prints each proposed split and returns it unchanged, so the scene observes the
             // splitter without limiting it.
             splitter->SetSplitValidationFunction(std::make_shared<UI_SplitterView::SplitValidationFunction>(
                 [out = &p.out, id = p.id](float proposed) {
                     *out << "validate " << id << ' ' << fixed(proposed) << '\n';
                     return proposed;
                 }));
             // The halves are reached as ID.a for top or left and ID.b for bottom or right. Both
             // views have to be set before they can be named.
             nameSubView(s, p, "a", splitter->GetTopLeftView());
             nameSubView(s, p, "b", splitter->GetBottomRightView());
             return UI_NodeP(splitter);
         }},
        {"tabwell", [](Scene&, const Printer& p, const Words& w) {
             // Reports the action and tab index as plain numbers; the rectangle is ignored.
             boost::intrusive_ptr<UI_TabWell> well(new UI_TabWell(std::make_shared<UI_TabWell::TabItemActionFunction>(
                 [out = &p.out, id = p.id](int32_t action, int32_t index, const qelcore::geom::Rect32*) {
                     *out << "tab " << id << ' ' << action << ' ' << index << '\n';
                 })));
             // Passing the current count as the position appends each tab, so the tabs stand in
             // the order of the words.
             for (size_t i = 8; i < w.size(); ++i)
                 well->AddTab(well->CountTabs(), qelcore::utility::UTF8to16(w[i]), false, false, false, false);
             return UI_NodeP(well);
         }},
        {"text", [](Scene&, const Printer& p, const Words& w) {
             boost::intrusive_ptr<UI_StaticText> text(new UI_StaticText);
             text->SetValue(joined(w, 8));
             return UI_NodeP(text);
         }},
        {"image", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 1, 1, "image NAME");
             boost::intrusive_ptr<UI_StaticImage> image(new UI_StaticImage);
             image->SetImageSupplyFunction(printingSupply(p));
             image->SetImageName(w[8]);
             return UI_NodeP(image);
         }},
        {"divider", [](Scene&, const Printer& p, const Words& w) {
             expectArguments(w, 0, 0, "divider");
             return UI_NodeP(new UI_Divider);
         }},
    };
    return table;
}

// Builds one control, as in "control k window knob 10 20 40 40": id k, parent the window, left 10,
// top 20, 40 by 40. The control is made, registered under its id, placed, handed to its parent and
// last of all listened to.
void makeControl(Scene& s, const Words& w)
{
    if (w.size() < 8)
        throw SceneError("usage: control ID PARENT KIND L T W H [ARG...]");
    const auto maker = makers().find(w[3]);
    if (maker == makers().end())
        throw SceneError("unknown control kind " + w[3]);
    // The parent and the frame are resolved before the maker runs, so an unknown parent or a bad
    // number stops the line before a sub view such as ID.c is registered.
    UI_Node& parent = s.Parent(w[2]);
    const RectF frame(Scene::Number(w[4]), Scene::Number(w[5]), Scene::Number(w[6]), Scene::Number(w[7]));
    // This reference keeps the new control alive until ChildPushBack has given it to the parent;
    // AddNode receives only a raw pointer.
    const UI_NodeP control = maker->second(s, Printer{s.Out(), w[1]}, w);
    control->UI_SetNodeID(w[1]);
    s.AddNode(w[1], control.get());
    control->UI_SetLocalRectF(frame);
    parent.ChildPushBack(control);
    // Listened to once made: what the line itself set is not told.
    if (auto* view = dynamic_cast<UI_ControlView*>(control.get()))
        Printer{s.Out(), w[1]}.Listen(*view);
}

// Turns a line that is too short into a SceneError instead of a read past the end. The result
// refers into words and is valid only as long as they are.
const std::string& wordAt(const Words& words, size_t index)
{
    if (index >= words.size())
        throw SceneError("the line needs more values");
    return words[index];
}

// Sets the value of the control from the words after its id.
void putValue(UI_Node& node, const Words& w)
{
    // Words are read only when a branch asks for them, so each kind demands just what it needs: a
    // slider one number, a scroll bar two. The first cast that succeeds wins, so a class must be
    // tested before any base class that also has a branch. Progress bars have no branch, as the
    // "progress" command sets them.
    const auto number = [&w](size_t i) { return Scene::Number(wordAt(w, i)); };
    if (auto* popup = dynamic_cast<UI_Popup*>(&node))
        popup->SetValue(integer(wordAt(w, 2)));
    else if (auto* button = dynamic_cast<UI_Button*>(&node))
        button->SetValue(integer(wordAt(w, 2)));
    else if (auto* group = dynamic_cast<UI_RadioGroup*>(&node))
        group->SetValue(integer(wordAt(w, 2)));
    else if (auto* bar = dynamic_cast<UI_ButtonBar*>(&node))
        bar->SetValue(integer(wordAt(w, 2)));
    else if (auto* slider = dynamic_cast<UI_Slider*>(&node))
        slider->SetValue(number(2));
    else if (auto* knob = dynamic_cast<UI_Knob*>(&node))
        knob->SetValue(number(2));
    else if (auto* hot = dynamic_cast<UI_HotTextNumber*>(&node))
        hot->SetValue(number(2));
    else if (auto* scroll = dynamic_cast<UI_ScrollBar*>(&node))
        scroll->SetValue({number(2), number(3)});
    else if (auto* view = dynamic_cast<UI_ScrollView*>(&node))
        view->ScrollTo(qelui::ui::PointF(number(2), number(3)));
    else if (auto* list = dynamic_cast<UI_ListBox*>(&node)) {
        // A bare "put ID" clears the selection. With indexes, the second argument is true for the
        // first one only: "put l 1 3" calls SelectItem(1, true, false) and then SelectItem(3,
        // false, false).
        if (w.size() == 2)
            list->DeselectAllItems();
        for (size_t i = 2; i < w.size(); ++i)
            list->SelectItem(static_cast<size_t>(integer(w[i])), i == 2, false);
    } else if (auto* section = dynamic_cast<UI_SectionView*>(&node))
        section->SetOpened(integer(wordAt(w, 2)) != 0);
    else if (auto* splitter = dynamic_cast<UI_SplitterView*>(&node))
        splitter->SetSplitPercentage(number(2));
    else if (auto* well = dynamic_cast<UI_TabWell*>(&node))
        well->SetFrontmost(integer(wordAt(w, 2)));
    else if (auto* text = dynamic_cast<UI_StaticText*>(&node))
        text->SetValue(joined(w, 2));
    else
        throw SceneError("no value to put in " + w[1]);
}

// The control's value as numbers (or text).
std::vector<std::string> valueOf(const UI_Node& node)
{
    // Returns a list because kinds differ in how much they tell: a slider gives one number, a
    // scroll bar two. As in putValue, the first matching cast decides.
    if (const auto* button = dynamic_cast<const UI_Button*>(&node))
        return {fixed(button->GetValue())};
    if (const auto* group = dynamic_cast<const UI_RadioGroup*>(&node))
        return {fixed(group->GetValue())};
    if (const auto* bar = dynamic_cast<const UI_ButtonBar*>(&node))
        return {fixed(bar->GetValue())};
    if (const auto* slider = dynamic_cast<const UI_Slider*>(&node))
        return {fixed(slider->GetValue())};
    if (const auto* knob = dynamic_cast<const UI_Knob*>(&node))
        return {fixed(knob->GetValue())};
    if (const auto* hot = dynamic_cast<const UI_HotTextNumber*>(&node))
        return {fixed(hot->GetValue())};
    if (const auto* scroll = dynamic_cast<const UI_ScrollBar*>(&node))
        return {fixed(scroll->GetValue().first), fixed(scroll->GetValue().second)};
    // Gives four numbers, the visible part of the content as left, top, width and height, although
    // "put" takes only the two scroll coordinates.
    if (const auto* view = dynamic_cast<const UI_ScrollView*>(&node)) {
        const RectF viewed = view->GetViewedContentRectF();
        return {fixed(viewed.left), fixed(viewed.top), fixed(viewed.width), fixed(viewed.height)};
    }
    if (const auto* progress = dynamic_cast<const UI_ProgressBar*>(&node))
        return {fixed(progress->GetAmount()), fixed(progress->GetTotal())};
    if (const auto* list = dynamic_cast<const UI_ListBox*>(&node)) {
        // With nothing selected the list stays empty, and "get" prints just "value ID".
        std::vector<std::string> selected;
        for (const size_t index : list->GetSelectedItems())
            selected.push_back(fixed(static_cast<double>(index)));
        return selected;
    }
    if (const auto* section = dynamic_cast<const UI_SectionView*>(&node))
        return {fixed(section->GetOpened() ? 1 : 0)};
    if (const auto* splitter = dynamic_cast<const UI_SplitterView*>(&node))
        return {fixed(splitter->GetSplitPercentage())};
    if (const auto* well = dynamic_cast<const UI_TabWell*>(&node))
        return {fixed(well->GetFrontmost())};
    // Text is returned as UTF-8 in one piece, so its own spaces show up in the printed line.
    if (const auto* text = dynamic_cast<const UI_StaticText*>(&node))
        return {qelcore::utility::UTF16to8(text->GetValue())};
    throw SceneError("no value to get from " + node.UI_GetNodeID());
}

}

// Registers the control commands and starts the menu filter. From here on a menu opened by any
// line gets at least an Escape, so a blocking menu does not leave the script waiting for a user.
void AddControlCommands(Scene& scene)
{
    const auto menuKeys = std::make_shared<MenuKeys>();
    // The filter is owned jointly by the scene and by the "menu" command's closure below, so it
    // stays installed even if that command is replaced.
    scene.Keep(menuKeys);
    scene.AddCommand("control", makeControl);
    // Two words are enough here, since a list box accepts "put ID" alone; for other kinds that
    // need a value, wordAt raises the error.
    scene.AddCommand("put", [](Scene& s, const Words& w) {
        if (w.size() < 2)
            throw SceneError("usage: put ID V...");
        putValue(s.Node(w[1]), w);
    });
    // Both numbers are parsed before the kind is looked at, so a bad number changes nothing on the
    // control.
    scene.AddCommand("range", [](Scene& s, const Words& w) {
        if (w.size() != 4)
            throw SceneError("usage: range ID LO HI");
        UI_Node& node = s.Node(w[1]);
        const float low = Scene::Number(w[2]);
        const float high = Scene::Number(w[3]);
        if (auto* slider = dynamic_cast<UI_Slider*>(&node)) {
            slider->SetExtent({low, high});
        } else if (auto* scroll = dynamic_cast<UI_ScrollBar*>(&node)) {
            scroll->SetExtent({low, high});
        } else if (auto* knob = dynamic_cast<UI_Knob*>(&node)) {
            // Knobs and hot numbers take their limits in two calls, lower first, where sliders and
            // scroll bars take both as one pair.
            knob->SetMinValue(low);
            knob->SetMaxValue(high);
        } else if (auto* hot = dynamic_cast<UI_HotTextNumber*>(&node)) {
            hot->SetMinValue(low);
            hot->SetMaxValue(high);
        } else {
            throw SceneError("no range for " + w[1]);
        }
    });
    // Separate from the "progress" kind of a control line: this word is looked up among the
    // scene's commands, that one in makers().
    scene.AddCommand("progress", [](Scene& s, const Words& w) {
        if (w.size() != 4)
            throw SceneError("usage: progress ID A T");
        auto* progress = dynamic_cast<UI_ProgressBar*>(&s.Node(w[1]));
        if (!progress)
            throw SceneError(w[1] + " is no progress bar");
        const auto count = [](const std::string& word) {
            // Negatives are refused before the cast, which would turn -1 into 4294967295.
            const int32_t value = integer(word);
            if (value < 0)
                throw SceneError("not a count: " + word);
            return static_cast<uint32_t>(value);
        };
        progress->SetProgress(count(w[2]), count(w[3]));
    });
    // Prints "value", the id and the values on one line; a slider s at 0.5 gives "value s 0.5000".
    scene.AddCommand("get", [](Scene& s, const Words& w) {
        if (w.size() != 2)
            throw SceneError("usage: get ID");
        s.Out() << "value " << w[1];
        for (const std::string& value : valueOf(s.Node(w[1])))
            s.Out() << ' ' << value;
        s.Out() << '\n';
    });
    // Must come before the line that opens the menu: "menu Down Return" arms two presses for the
    // next one shown. "menu" alone arms nothing, which means Escape.
    scene.AddCommand("menu", [menuKeys](Scene&, const Words& w) {
        static const std::map<std::string, int> keys = {
            {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
        // Collected apart and armed only after every word is known, so a line with an unknown key
        // leaves the earlier keys in place.
        std::vector<int> armed;
        for (size_t i = 1; i < w.size(); ++i) {
            const auto key = keys.find(w[i]);
            if (key == keys.end())
                throw SceneError("unknown menu key " + w[i]);
            armed.push_back(key->second);
        }
        menuKeys->Arm(std::move(armed));
    });
}

}
