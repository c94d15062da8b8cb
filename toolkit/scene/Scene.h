// A scene script: a window of coloured nodes driven by lines of text, each delivery printed as a line.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelui::ui {
class OS_Window;
class UI_Node;
}

namespace toolkit::scene {

// A line the scene cannot run; the text says why.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Scene {
public:
    using Words = std::vector<std::string>;
    using Command = std::function<void(Scene&, const Words&)>;

    explicit Scene(std::ostream& out);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Runs one line; blank lines and lines starting with '#' do nothing. Throws SceneError.
    void Run(const std::string& line);
    // Adds or replaces the command named by a line's first word.
    void AddCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }
    // Saves a grab of the window; false when there is no window or the file cannot be written.
    bool SavePng(const std::filesystem::path& file) const;

    // For commands: the window (SceneError without one), a node by id, numbers, the output.
    qelui::ui::OS_Window& Window() const;
    qelui::ui::UI_Node& Node(const std::string& id) const;
    // The node, or the window for "window".
    qelui::ui::UI_Node& Parent(const std::string& id) const;
    void AddNode(const std::string& id, qelui::ui::UI_Node* node);
    static float Number(const std::string& word);
    std::ostream& Out() const { return out_; }
    // Keeps the thing as long as the scene.
    void Keep(std::shared_ptr<void> thing);

private:
    struct State;
    std::ostream& out_;
    std::map<std::string, Command> commands_;
    std::unique_ptr<State> state_;
};

// Runs a scene file: 0 done, 1 file unreadable or PNG not written, 2 bad line ("line N: reason" on err).
int RunSceneFile(const std::filesystem::path& file, const std::filesystem::path& png, std::ostream& out,
                 std::ostream& err);

}
