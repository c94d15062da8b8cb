// The script lines: window, resize, load, save, type, create, toggle, close, focus, maximize, static, unstatic,
// snap, drag and print.
#include "toolkit/workspacescript/WorkspaceScript.h"

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace toolkit::workspacescript {

using namespace qelworkspace::workspace;

namespace {

// Drives one workspace from text lines and writes its layout back as text. Run passes each line to
// RunLine, which splits it into words, picks a branch by the first word and calls the workspace,
// its window or the window's view. Whatever a line cannot do is thrown as a Failure, and Run turns
// that into a message and an exit status. Qt's waiting events are delivered after each line that
// succeeds, so the next line meets their results. The event log is built on the same stream that
// print writes to.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string rectText(const Rect32& rect)
{
    return std::to_string(rect.left) + ' ' + std::to_string(rect.top) + ' ' + std::to_string(rect.width) + ' ' +
           std::to_string(rect.height);
}

std::string hiddenTypes(const WorkspaceFrameBase& frame)
{
    std::string text;
    for (const HiddenTab& tab : frame.GetHiddenTabs())
        text += ' ' + tab.type;
    return text;
}

// Goes depth first and writes a splitter before its two parts. Each step down adds one digit to
// the path, so the second part of the root's first part is "12", the notation NodeAt reads back.
void printNode(LayoutNode* node, const std::string& path, std::ostream& out)
{
    // The root's path is empty; the dash keeps the field in place for readers that count words.
    const std::string name = path.empty() ? "-" : path;
    if (SplitterNode* splitter = node->AsSplitter()) {
        char place[32];
        std::snprintf(place, sizeof place, "%.4f", splitter->GetPlace());
        out << "split " << name << ' ' << (splitter->GetOrient() ? 'v' : 'h') << ' ' << place << ' '
            << rectText(node->GetRect()) << '\n';
        printNode(splitter->GetPart(0), path + '1', out);
        printNode(splitter->GetPart(1), path + '2', out);
        return;
    }
    // A node that is no splitter is taken to be a frame, so AsFrame must not give null here.
    const WorkspaceFrameBase& frame = *node->AsFrame();
    // An invisible frame gets a line without rectangle or panels. The return also keeps
    // GetFrontTab from being dereferenced for it.
    if (!frame.IsVisible()) {
        out << "proxy " << name << hiddenTypes(frame) << '\n';
        return;
    }
    out << "frame " << name << ' ' << rectText(node->GetRect()) << ' ' << frame.GetFrontTab()->GetID();
    for (const TabPanelP& panel : frame.GetTabs())
        out << ' ' << panel->GetTabType() << ':' << panel->GetID();
    out << '\n';
    if (!frame.GetHiddenTabs().empty())
        out << "hidden " << name << hiddenTypes(frame) << '\n';
}

}

void DeliverPendingEvents()
{
    QCoreApplication::processEvents();
    // processEvents alone can leave deferred deletions waiting when no event loop is running, so
    // they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WorkspaceScript::WorkspaceScript(std::ostream& out, std::ostream& err)
    : out_(out), err_(err), log_(std::make_shared<EventLog>(EventLog{out})),
      workspace_(std::make_unique<ScriptWorkspace>(log_))
{
    // The edges in the order the application gives them: left and right take the full height.
    workspace_->GetMainTopLevelWindow()->SetStaticElementLayoutPriority({kInsertLeft, kInsertRight, kInsertTop, kInsertBottom});
}

WorkspaceScript::~WorkspaceScript()
{
    // Set while the workspace still exists, so that the flag already holds during its teardown.
    // The events are delivered last, because destroying the workspace can itself post deletions.
    log_->quiet = true;
    workspace_.reset();
    DeliverPendingEvents();
}

qelworkspace::qt::MainWindowView& WorkspaceScript::GetView() const
{
    // The cast is to a reference, so a view of another class raises std::bad_cast instead of
    // giving null.
    return dynamic_cast<qelworkspace::qt::MainWindowView&>(*workspace_->GetMainTopLevelWindow()->GetView());
}

int WorkspaceScript::Run(std::istream& script)
{
    int number = 0;
    for (std::string line; std::getline(script, line);) {
        // Blank lines and comment lines count too, so N is the line's place in the script,
        // starting at 1.
        ++number;
        try {
            RunLine(line);
        } catch (const Failure& failure) {
            err_ << "line " << number << ": " << failure.reason << '\n';
            return failure.status;
        }
        DeliverPendingEvents();
    }
    return kScriptOk;
}

namespace {

// The whole word must be a decimal number that fits 32 bits: "12x" stops before the x and is
// refused, and so are "+5" and "3000000000". The exception becomes a Failure in RunLine.
int32_t number(const std::string& word)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        throw std::invalid_argument("not a number: " + word);
    return value;
}

}

void WorkspaceScript::RunLine(const std::string& line)
{
    const std::vector<std::string> words = wordsOf(line);
    // Extraction with >> never yields an empty word, so words[0] has a first character once the
    // list is known not to be empty.
    if (words.empty() || words[0][0] == '#')
        return;
    const std::string& verb = words[0];
    // The limits count the words after the verb: expect(1, 2) accepts two or three words in all.
    // Each branch calls it before it touches words[1] or later ones.
    const auto expect = [&](size_t least, size_t most) {
        if (words.size() < least + 1 || words.size() > most + 1)
            throw Failure{kScriptBadLine, "wrong number of words for " + verb};
    };
    Workspace* workspace = workspace_.get();
    TopLevelWindow& window = *workspace->GetMainTopLevelWindow();
    try {
        if (verb == "window" || verb == "resize") {
            expect(2, 2);
            Resize(number(words[1]), number(words[2]));
        } else if (verb == "load") {
            expect(1, 1);
            qelcore::proplist::PropList state;
            std::string reason;
            // LoadState runs only when the file could be read; both calls report through the same
            // reason.
            if (!qelcore::proplist::utils::ReadPropListFile(words[1], state, reason) || !workspace->LoadState(state, reason))
                throw Failure{kScriptFileFailed, words[1] + ": " + reason};
        } else if (verb == "save") {
            expect(1, 1);
            qelcore::proplist::PropList state;
            if (!workspace->SaveState(state))
                throw Failure{kScriptFileFailed, words[1] + ": panels are saving or loading their state"};
            try {
                qelcore::proplist::utils::WritePropListFile(words[1], state);
            } catch (const qelcore::filesupport::FileException& error) {
                throw Failure{kScriptFileFailed, error.what()};
            }
        } else if (verb == "type") {
            expect(1, 2);
            // The third word is optional but has one allowed spelling, so its mere presence can
            // serve as the flag below.
            if (words.size() == 3 && words[2] != "border")
                throw Failure{kScriptBadLine, "not a kind of panel: " + words[2]};
            workspace->RegisterTabCreator(std::make_unique<ScriptTabCreator>(log_, words[1], words.size() == 3));
        } else if (verb == "create") {
            expect(1, 1);
            if (!WorkspaceUtils::CreateOrReanimateTab(workspace, words[1]))
                throw Failure{kScriptBadLine, "no panel of type " + words[1]};
        } else if (verb == "toggle") {
            expect(1, 2);
            if (words.size() == 3 && words[2] != "front")
                throw Failure{kScriptBadLine, "not a toggle: " + words[2]};
            WorkspaceUtils::ToggleTabState(workspace, words[1], words.size() == 3);
        } else if (verb == "close") {
            expect(1, 1);
            if (!WorkspaceUtils::CloseTab(workspace, PanelOf(words[1])))
                throw Failure{kScriptBadLine, "panel " + words[1] + " does not close"};
        } else if (verb == "focus") {
            expect(1, 1);
            workspace->SetFocusedTabPanel(PanelOf(words[1]));
        } else if (verb == "maximize") {
            expect(1, 1);
            WorkspaceUtils::ToggleThisFrameMaximizationState(workspace, PanelOf(words[1])->GetFrame());
        } else if (verb == "static") {
            expect(2, 2);
            const int32_t position = number(words[2]);
            // Edges are numbered from 1 in scripts and from 0 in the window: "static X 1" sets
            // element 0. PrintWorkspaceLayout adds the 1 back.
            if (position < 1 || position > kStaticInsertionTypes)
                throw Failure{kScriptBadLine, "no such edge: " + words[2]};
            window.SetStaticElement(words[1], position - 1, true);
        } else if (verb == "unstatic") {
            expect(1, 1);
            const int32_t position = number(words[1]);
            if (position < 1 || position > kStaticInsertionTypes)
                throw Failure{kScriptBadLine, "no such edge: " + words[1]};
            window.RemoveStaticElement(position - 1, true);
        } else if (verb == "snap") {
            expect(3, 3);
            auto* panel = dynamic_cast<ScriptPanel*>(PanelOf(words[1]));
            if (!panel)
                throw Failure{kScriptBadLine, "panel " + words[1] + " is no script panel"};
            panel->SetSnapSizes({Point32(number(words[2]), number(words[3]))});
            workspace->ReLayoutTopLevelWindows();
        } else if (verb == "drag") {
            expect(2, 2);
            // A widget that is no SplitterView makes the cast null, and the line is refused.
            auto* splitter = dynamic_cast<qelworkspace::qt::SplitterView*>(GetView().WidgetOf(NodeAt(words[1])));
            if (!splitter)
                throw Failure{kScriptBadLine, "no splitter at " + words[1]};
            splitter->DragHandle(number(words[2]));
        } else if (verb == "print") {
            expect(0, 0);
            Print(out_);
        } else {
            throw Failure{kScriptBadLine, "unknown line: " + verb};
        }
    } catch (const std::invalid_argument& error) {
        // Gives a malformed number the same status as any other bad line. A Failure thrown above
        // is no std::invalid_argument and passes through unchanged.
        throw Failure{kScriptBadLine, error.what()};
    }
}

// Never returns null, so callers use the result directly. Zero and negative numbers are refused
// before the cast, which would turn -1 into 4294967295.
TabPanel* WorkspaceScript::PanelOf(const std::string& id) const
{
    const int32_t value = number(id);
    TabPanel* panel = value > 0 ? workspace_->FindTabPanel(static_cast<uint32_t>(value)) : nullptr;
    if (!panel)
        throw Failure{kScriptBadLine, "no panel " + id};
    return panel;
}

// Follows the digits down from the root: "21" is the first part of the root's second part. Null
// comes back for another character, for a path that goes on below a frame, or when there is no
// root.
LayoutNode* WorkspaceScript::NodeAt(const std::string& path) const
{
    LayoutNode* node = workspace_->GetMainTopLevelWindow()->GetRoot();
    // For "-" the index starts at the end, so the loop is skipped and the root is the answer.
    for (size_t i = path == "-" ? path.size() : 0; i < path.size() && node; ++i) {
        SplitterNode* splitter = node->AsSplitter();
        if (!splitter || (path[i] != '1' && path[i] != '2'))
            return nullptr;
        node = splitter->GetPart(path[i] - '1');
    }
    return node;
}

void WorkspaceScript::Resize(int width, int height)
{
    // Both sides must lie between 1 and 10000.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        throw Failure{kScriptBadLine, "no window of that size"};
    GetView().ResizeClient(width, height);
    DeliverPendingEvents();
}

void WorkspaceScript::Print(std::ostream& out) const { PrintWorkspaceLayout(*workspace_, out); }

void PrintWorkspaceLayout(const qelworkspace::workspace::Workspace& workspace, std::ostream& out)
{
    const TopLevelWindow& window = *workspace.GetMainTopLevelWindow();
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        const std::string& tabType = window.GetStaticElementType(type);
        if (tabType.empty())
            continue;
        TabPanel* panel = window.GetStaticElement(type);
        // An edge can have a type but no panel; it then prints 0, a number PanelOf refuses.
        out << "static " << type + 1 << ' ' << tabType << ' ' << (panel ? panel->GetID() : 0) << ' '
            << rectText(window.GetStaticRect(type)) << '\n';
    }
    if (window.GetRoot())
        printNode(window.GetRoot(), "", out);
}

int RunWorkspaceFile(const std::filesystem::path& script, const std::filesystem::path& png, std::ostream& out,
                     std::ostream& err)
{
    std::ifstream in(script);
    if (!in) {
        err << "cannot read " << script.string() << '\n';
        return kScriptFileFailed;
    }
    WorkspaceScript run(out, err);
    const int status = run.Run(in);
    // The grab needs the live window, so it happens before run goes out of scope, and only after a
    // script without failures. An empty png path skips it.
    if (status == kScriptOk && !png.empty() &&
        !run.GetView().grab().toImage().save(QString::fromStdString(png.string()), "PNG")) {
        err << "cannot write " << png.string() << '\n';
        return kScriptFileFailed;
    }
    return status;
}

}
