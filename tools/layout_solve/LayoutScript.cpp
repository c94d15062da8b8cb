// The interpreter of layout-solve scripts: views added to a layout solver, solved, their placements printed.
#include "tools/layout_solve/LayoutScript.h"

#include "qellua/layout/LayoutSolver.h"
#include "toolkit/qeltollusarn/LayoutOptions.h"
#include "tools/layout_solve/ScriptedPlaceable.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace layoutsolve {
namespace {

// A line that cannot be read; the message is its reason.
using BadLine = qeltollusarn::BadOption;
using qeltollusarn::ParseNumber;
using qeltollusarn::ParseViewOptions;
using qeltollusarn::ViewOptions;

using Tokens = std::vector<std::string>;

// Interprets one tokenised line at a time against a layout solver. It keeps its own map of views
// beside the solver's, because the script names views by id while the solver knows them by
// position, and because the map owns the placeables the solver is only given pointers to. Adding
// and removing must therefore change both sides together. A line that cannot be carried out ends
// in an exception, which the line loop turns into an exit status.
class LayoutScript {
public:
    explicit LayoutScript(std::ostream& out) : out_(out) {}

    void Run(const Tokens& line);

private:
    struct View {
        morvane::LayoutPosition position;
        std::string parent;
        std::vector<std::string> children;
        std::unique_ptr<morvane::poly_placeable_interface> placeable;
    };

    void AddView(const Tokens& line);
    void Remove(const std::string& id);
    void Solve(const Tokens& line, bool measure);
    View& Find(const std::string& id);

    std::ostream& out_;
    // What the placeables print during a solve, given out after the size it returns.
    std::ostringstream applied_;
    // Declared after the stream and before the solver, so destruction runs the other way: the
    // solver goes first, then the placeables it points to, then the stream they write to.
    std::unordered_map<std::string, View> views_;
    morvane::LayoutSolver solver_;
};

void Expect(const Tokens& line, std::size_t count)
{
    // The count includes the command itself, so "show ID" is checked with 2 and the message says
    // 1.
    if (line.size() != count)
        throw BadLine(line[0] + " takes " + std::to_string(count - 1) + " arguments");
}

void LayoutScript::Run(const Tokens& line)
{
    const std::string& command = line[0];
    if (command == "view") {
        AddView(line);
    } else if (command == "show" || command == "hide") {
        Expect(line, 2);
        solver_.Show(Find(line[1]).position, command == "show");
    } else if (command == "remove") {
        Expect(line, 2);
        Remove(line[1]);
    } else if (command == "clear") {
        Expect(line, 1);
        // The solver lets go of its views before the map destroys their placeables.
        solver_.Clear();
        views_.clear();
    } else if (command == "count") {
        Expect(line, 1);
        out_ << "count " << solver_.Count() << '\n';
    } else if (command == "solve" || command == "resolve") {
        Expect(line, 4);
        Solve(line, command == "solve");
    } else {
        throw BadLine("unknown command: " + command);
    }
}

LayoutScript::View& LayoutScript::Find(const std::string& id)
{
    const auto found = views_.find(id);
    if (found == views_.end())
        throw BadLine("no view " + id);
    return found->second;
}

void LayoutScript::AddView(const Tokens& line)
{
    if (line.size() < 4)
        throw BadLine("view takes ID PARENT KIND [OPTION...]");
    const std::string& id = line[1];
    const std::string& parent = line[2];
    // "-" stands for no parent, so it is refused as an id as well.
    if (id == "-" || views_.count(id) != 0)
        throw BadLine("view " + id + " exists");
    // The parent and the options are both resolved before anything is added, so a bad line throws
    // with the solver and the map unchanged.
    const morvane::LayoutPosition parentPosition = parent == "-" ? morvane::LayoutPosition{} : Find(parent).position;
    const ViewOptions options = ParseViewOptions(line[3], Tokens(line.begin() + 4, line.end()));

    View view;
    view.parent = parent;
    const morvane::Extents& extents = options.attributes.extents;
    // A wrapped area picks the placeable that is measured a second time, for its height once its
    // width is known.
    if (options.wrappedArea)
        view.placeable = std::make_unique<WrappingPlaceable>(id, extents, *options.wrappedArea, applied_);
    else
        view.placeable = std::make_unique<ScriptedPlaceable>(id, extents, applied_);
    // The solver gets the bare pointer while the view keeps ownership. Moving the view into the
    // map later does not move the placeable, so the pointer stays good.
    view.position =
        solver_.AddView(parentPosition, options.attributes, options.container, view.placeable.get(), options.first);
    if (options.hidden)
        solver_.Show(view.position, false);
    if (parent != "-")
        Find(parent).children.push_back(id);
    views_.emplace(id, std::move(view));
}

void LayoutScript::Remove(const std::string& id)
{
    View& view = Find(id);
    // The solver is called once, for the top of the subtree, while all the placeables still exist;
    // the loop below then drops the map entries of the view and its descendants.
    solver_.Remove(view.position);
    if (view.parent != "-") {
        std::vector<std::string>& siblings = Find(view.parent).children;
        // The id is sure to be found, since AddView lists each view that has a parent among that
        // parent's children.
        siblings.erase(std::find(siblings.begin(), siblings.end(), id));
    }
    std::vector<std::string> doomed{id};
    // With A over B and C, and D under B, the list goes from A to B, C; C is taken next, then B,
    // which adds D. No recursion is needed, however deep the tree.
    while (!doomed.empty()) {
        const std::string next = std::move(doomed.back());
        doomed.pop_back();
        const auto found = views_.find(next);
        // The children are copied out before the erase, which destroys the entry holding them.
        doomed.insert(doomed.end(), found->second.children.begin(), found->second.children.end());
        views_.erase(found);
    }
}

void LayoutScript::Solve(const Tokens& line, bool measure)
{
    const std::int32_t rootCoordinates = ParseNumber(line[1]);
    const std::int32_t width = ParseNumber(line[2]);
    const std::int32_t height = ParseNumber(line[3]);
    // Drops the text of the previous solve, or it would be printed again.
    applied_.str("");
    const morvane::LayoutSolver::Size size = measure ? solver_.Solve(rootCoordinates, width, height)
                                                     : solver_.Resolve(rootCoordinates, width, height);
    out_ << "size " << size.first << ' ' << size.second << '\n' << applied_.str();
}

Tokens Tokenize(const std::string& text)
{
    // Without a "#", find gives npos and substr keeps the whole line; "count # all" leaves the
    // single token "count".
    std::istringstream stream(text.substr(0, text.find('#')));
    Tokens tokens;
    for (std::string token; stream >> token;)
        tokens.push_back(std::move(token));
    return tokens;
}

} // namespace

int RunLayoutScript(std::istream& script, std::ostream& out, std::ostream& err)
{
    LayoutScript interpreter(out);
    std::size_t number = 0;
    for (std::string text; std::getline(script, text);) {
        // Blank and comment lines are counted too, so the number in an error matches the script's
        // own lines.
        ++number;
        const Tokens line = Tokenize(text);
        // Run reads the first token unchecked, so an empty line must not reach it.
        if (line.empty())
            continue;
        try {
            interpreter.Run(line);
        } catch (const BadLine& bad) {
            // Pushes out the results of earlier lines before the error is written.
            out.flush();
            err << "line " << number << ": " << bad.what() << '\n';
            return 2;
        } catch (const std::exception& failure) {
            out.flush();
            err << "layout-solve: " << failure.what() << '\n';
            return 3;
        }
    }
    return 0;
}

} // namespace layoutsolve
