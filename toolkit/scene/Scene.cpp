// The scene interpreter: a window, nodes, switches, filters, captures, and input sent to the window's widget.
#include "toolkit/scene/Scene.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/scene/SceneControls.h"
#include "toolkit/scene/SceneNode.h"
#include "toolkit/scene/SceneTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace toolkit::scene {

using namespace qelui::ui;

// Runs a text scene line by line against a real window. Run splits a line into words and calls the
// command registered under the first one; the constructor registers the basic commands, and
// AddControlCommands and AddTreeCommands are handed the scene after that. Commands look nodes up
// by id in this state, and mouse, wheel and key commands become Qt events sent straight to the
// window's widget. A bad line throws SceneError, which RunSceneFile reports with the line's number
// before it stops. The window command has to come before the others.
struct Scene::State {
    boost::intrusive_ptr<OS_Window> window;
    std::map<std::string, UI_NodeP> nodes;
    // The node named by the capture command, waiting for the next press, which takes it and leaves
    // this null.
    UI_NodeP pendingCapture;
    // Things given to Keep, held until the scene goes. Members are destroyed in reverse order, so
    // these are released before the nodes and the window. A shared_ptr to void still runs the
    // deleter of the type it was made with.
    std::vector<std::shared_ptr<void>> kept;
};

namespace {

// The counts include the command word itself, so a command with two arguments expects 3.
void expectWords(const Scene::Words& words, size_t least, size_t most, const char* usage)
{
    if (words.size() < least || words.size() > most)
        throw SceneError(std::string("usage: ") + usage);
}

QWidget& widgetOf(const Scene& scene) { return *static_cast<QWidget*>(scene.Window().GetPlatformWindow()); }

void sendMouse(const Scene& scene, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget& widget = widgetOf(scene);
    // In a Qt mouse event the button is the one that caused it, and a move has none. The buttons
    // are those held once it has happened, so a press passes the left button and a release passes
    // none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    // sendEvent returns after the event has been handled, so an event on the stack is enough and
    // the next scene line sees its effects.
    QApplication::sendEvent(&widget, &event);
}

QPointF pointOf(const Scene::Words& words)
{
    // Reads words 1 and 2 without looking at the count, so expectWords must have run first.
    return QPointF(Scene::Number(words[1]), Scene::Number(words[2]));
}

// The modifier word that may follow a point or a key (at the index): ctrl, shift or alt.
Qt::KeyboardModifiers modifiersOf(const Scene::Words& words, size_t index = 3)
{
    if (words.size() <= index)
        return Qt::NoModifier;
    if (words[index] == "ctrl")
        return Qt::ControlModifier;
    if (words[index] == "shift")
        return Qt::ShiftModifier;
    if (words[index] == "alt")
        return Qt::AltModifier;
    throw SceneError("unknown modifier " + words[index]);
}

// The Qt key for a scene key word: a name or a single character.
std::pair<int, QString> keyOf(const std::string& word)
{
    static const std::pair<const char*, int> names[] = {
        {"Space", Qt::Key_Space}, {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape},
        {"Insert", Qt::Key_Insert}, {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
        {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
    };
    for (const auto& [name, key] : names) {
        // Only Space and Return carry text; the other named keys, Enter among them, are sent with
        // an empty one.
        if (word == name)
            return {key, key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_Return ? QStringLiteral("\r") : QString()};
    }
    // Takes printable ASCII except the space, which goes by its name. Qt's key codes for letters
    // are those of the capitals: a gives key 0x41 with the text a, and A gives the same key with
    // the text A. No shift modifier is added for the capital.
    if (word.size() == 1 && word[0] > ' ' && word[0] < 0x7F) {
        const QChar c = QChar(word[0]);
        return {QChar(c.toUpper()).unicode(), QString(c)};
    }
    throw SceneError("unknown key " + word);
}

void sendKey(const Scene& scene, int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QWidget& widget = widgetOf(scene);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}


}

Scene::Scene(std::ostream& out) : out_(out), state_(std::make_unique<State>())
{
    AddCommand("window", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "window W H");
        if (s.state_->window)
            throw SceneError("the scene has a window already");
        s.state_->window = new OS_Window;
        s.state_->window->UI_SetLocalRectF(RectF(0, 0, Number(w[1]), Number(w[2])));
        s.state_->window->UI_Show(true);
    });
    AddCommand("node", [](Scene& s, const Words& w) {
        expectWords(w, 7, 11, "node ID PARENT L T W H [R G B A]");
        // The range above lets 8 to 10 words through, which would be a colour with parts missing.
        if (w.size() != 7 && w.size() != 11)
            throw SceneError("a colour has four parts: R G B A");
        std::optional<qelui::vellam::ColorRGBA> fill;
        if (w.size() == 11)
            fill = qelui::vellam::ColorRGBA{Number(w[7]), Number(w[8]), Number(w[9]), Number(w[10])};
        UI_Node& parent = s.Parent(w[2]);
        const boost::intrusive_ptr<SceneNode> node(new SceneNode(s.out_, w[1], fill));
        node->UI_SetLocalRectF(RectF(Number(w[3]), Number(w[4]), Number(w[5]), Number(w[6])));
        // Registering throws when the id is taken, so it comes before the node joins its parent.
        // In the other order a refused line would leave a node in the tree that no command could
        // name.
        s.AddNode(w[1], node.get());
        parent.ChildPushBack(node);
    });
    AddCommand("set", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "set ID clip|noclip|hide|show|disable|focusable|handles");
        UI_Node& node = s.Node(w[1]);
        const std::string& what = w[2];
        // Clipping and showing can be switched both ways, while disable, focusable and handles can
        // only be switched on here. A node that is not a SceneNode has no handles switch, so that
        // word ends in the same error as an unknown one.
        if (what == "clip" || what == "noclip")
            node.UI_SetClipToSelfEnabled(what == "clip");
        else if (what == "hide" || what == "show")
            node.UI_Show(what == "show");
        else if (what == "disable")
            node.UI_SetDisabled(true);
        else if (what == "focusable")
            node.UI_SetWantsKeyboardFocus(true);
        else if (what == "handles" && dynamic_cast<SceneNode*>(&node))
            static_cast<SceneNode&>(node).SetHandles(true);
        else
            throw SceneError("unknown switch " + what);
    });
    AddCommand("filter", [](Scene& s, const Words& w) {
        expectWords(w, 2, 2, "filter ID");
        UI_NodeManager::Get()->AddMouseEventFilterNode(&s.Node(w[1]));
    });
    AddCommand("capture", [](Scene& s, const Words& w) {
        expectWords(w, 2, 2, "capture ID");
        s.state_->pendingCapture = &s.Node(w[1]);
    });
    AddCommand("press", [](Scene& s, const Words& w) {
        expectWords(w, 3, 4, "press X Y [ctrl|shift|alt]");
        sendMouse(s, QEvent::MouseButtonPress, pointOf(w), Qt::LeftButton, modifiersOf(w));
        // Moving the handle out empties the pending capture, so one capture command serves one
        // press, even when the node is not a SceneNode and no capture begins. The capture starts
        // after the widget has handled the press.
        if (const UI_NodeP node = std::move(s.state_->pendingCapture); node && dynamic_cast<SceneNode*>(node.get())) {
            const PointF at(Number(w[1]), Number(w[2]));
            // The event carries the point in the node's own coordinates, and the point as the
            // scene gave it is set separately as the global position.
            MouseEvent start(kMouseAction_Down, node->UI_GlobalToLocalF(at), kMouseButton_Left);
            start.SetGlobalPosition(at);
            UI_NodeManager::Get()->BeginInputCapture(new SceneCapture(static_cast<SceneNode*>(node.get()), start));
        }
    });
    AddCommand("release", [](Scene& s, const Words& w) {
        expectWords(w, 3, 4, "release X Y [ctrl|shift|alt]");
        sendMouse(s, QEvent::MouseButtonRelease, pointOf(w), Qt::NoButton, modifiersOf(w));
    });
    AddCommand("move", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "move X Y");
        sendMouse(s, QEvent::MouseMove, pointOf(w), QApplication::mouseButtons());
    });
    AddCommand("click", [](Scene& s, const Words& w) {
        expectWords(w, 3, 4, "click X Y [ctrl|shift|alt]");
        const std::string modifier = w.size() == 4 ? " " + w[3] : "";
        // Going through Run lets the press take up a pending capture, as a press line would. The
        // space in front of the modifier keeps it a separate word when the line is split again.
        s.Run("press " + w[1] + " " + w[2] + modifier);
        s.Run("release " + w[1] + " " + w[2] + modifier);
    });
    // A click, then the second press and release as the system sends them for a double click.
    AddCommand("doubleclick", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "doubleclick X Y");
        s.Run("click " + w[1] + " " + w[2]);
        sendMouse(s, QEvent::MouseButtonDblClick, pointOf(w), Qt::LeftButton);
        sendMouse(s, QEvent::MouseButtonRelease, pointOf(w), Qt::NoButton);
    });
    AddCommand("wheel", [](Scene& s, const Words& w) {
        expectWords(w, 4, 4, "wheel X Y D");
        QWidget& widget = widgetOf(s);
        const QPointF at = pointOf(w);
        // Qt measures wheel turns in eighths of a degree, with 120 for one notch of a common
        // wheel: a D of 1 gives 120 and -0.5 gives -60.
        const int delta = static_cast<int>(std::lround(Number(w[3]) * 120));
        QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &event);
    });
    AddCommand("key", [](Scene& s, const Words& w) {
        expectWords(w, 2, 3, "key K [ctrl|shift|alt]");
        const auto [key, text] = keyOf(w[1]);
        sendKey(s, key, text, modifiersOf(w, 2));
    });
    AddCommand("tab", [](Scene& s, const Words& w) {
        expectWords(w, 1, 1, "tab");
        // Unlike the key command with Tab, which sends the key without text, this sends the tab
        // character along with it.
        sendKey(s, Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier);
    });
    AddCommand("hit", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "hit X Y");
        const PointF at(Number(w[1]), Number(w[2]));
        s.out_ << "hit " << Coordinate(at.x) << ' ' << Coordinate(at.y);
        UI_Node* hit = s.Window().UI_FindNodeAt(at);
        // A point where only the window itself is hit counts as no node.
        if (!hit || hit == &s.Window()) {
            s.out_ << " none\n";
            return;
        }
        const PointF local = hit->UI_GlobalToLocalF(at);
        s.out_ << ' ' << hit->UI_GetNodeID() << ' ' << Coordinate(local.x) << ' ' << Coordinate(local.y) << '\n';
    });
    AddControlCommands(*this);
    AddTreeCommands(*this);
}

void Scene::Keep(std::shared_ptr<void> thing) { state_->kept.push_back(std::move(thing)); }

Scene::~Scene()
{
    UI_NodeManager* manager = UI_NodeManager::Get();
    // The manager knows the capture and the filters, so they are ended here while state_ still
    // holds the nodes. The scene does not note which nodes became filters, so removal is asked for
    // each node it has registered.
    manager->EndInputCapture(true);
    for (const auto& entry : state_->nodes)
        manager->RemoveMouseEventFilterNode(entry.second.get());
    if (state_->window)
        state_->window->UI_Show(false);
}

void Scene::Run(const std::string& line)
{
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;)
        words.push_back(word);
    // The empty test must come first, as a blank line has no first word to look at. A comment
    // needs # as its first character after any blanks; a # later in the line is an ordinary word.
    if (words.empty() || words[0][0] == '#')
        return;
    const auto command = commands_.find(words[0]);
    if (command == commands_.end())
        throw SceneError("unknown command " + words[0]);
    // Checked after the lookup, so a misspelt command is reported as unknown even before there is
    // a window.
    if (words[0] != "window" && !state_->window)
        throw SceneError("no window yet");
    command->second(*this, words);
}

OS_Window& Scene::Window() const
{
    if (!state_->window)
        throw SceneError("no window yet");
    return *state_->window;
}

UI_Node& Scene::Node(const std::string& id) const
{
    const auto found = state_->nodes.find(id);
    if (found == state_->nodes.end())
        throw SceneError("no node " + id);
    return *found->second;
}

UI_Node& Scene::Parent(const std::string& id) const { return id == "window" ? Window() : Node(id); }

void Scene::AddNode(const std::string& id, UI_Node* node)
{
    // Parent takes the word window for the window itself, so a node with that id could not be
    // reached as a parent.
    if (id == "window" || state_->nodes.count(id))
        throw SceneError("the id " + id + " is taken");
    state_->nodes[id] = node;
}

float Scene::Number(const std::string& word)
{
    float value = 0;
    const char* end = word.data() + word.size();
    // from_chars ignores the locale and takes no leading plus: 1.5 and -2 pass, while +2 and 3px
    // fail. It does accept inf and nan, which the isfinite test turns away so that they cannot
    // reach a rectangle or a point.
    const auto result = std::from_chars(word.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        throw SceneError("not a number: " + word);
    return value;
}

bool Scene::SavePng(const std::filesystem::path& file) const
{
    if (!state_->window)
        return false;
    // grab paints the widget into a pixmap, and the answer is false when that cannot be saved to
    // the file.
    return widgetOf(*this).grab().save(QString::fromStdString(file.string()), "PNG");
}

// Answers 0 when the scene ran through, 1 when the scene cannot be read or the picture cannot be
// written, and 2 at the first bad line. After a bad line the rest is not run and no picture is
// saved, though output already written stays. Exceptions other than SceneError pass through to the
// caller.
int RunSceneFile(const std::filesystem::path& file, const std::filesystem::path& png, std::ostream& out,
                 std::ostream& err)
{
    std::ifstream in(file);
    if (!in) {
        err << "cannot read " << file.string() << '\n';
        return 1;
    }
    Scene scene(out);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the line runs, so numbers start at 1, and blank lines and comments count
        // too.
        ++number;
        try {
            scene.Run(line);
        } catch (const SceneError& error) {
            err << "line " << number << ": " << error.what() << '\n';
            return 2;
        }
    }
    if (!png.empty() && !scene.SavePng(png)) {
        err << "cannot write " << png.string() << '\n';
        return 1;
    }
    return 0;
}

}
