// Console commands: a command named by the first word of a console line runs with the rest of the line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qelcore::console {

class Command {
public:
    Command(const std::u16string& name, const std::u16string& description) : name_(name), description_(description) {}
    virtual ~Command();
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;

    virtual void Execute(const std::u16string& text) = 0;
    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetDescription() const { return description_; }

private:
    std::u16string name_;
    std::u16string description_;
};

// The process's console commands by name.
class CommandRegistry {
public:
    using Factory = std::function<std::unique_ptr<Command>(const std::u16string& name, const std::u16string& description)>;

    static CommandRegistry& Get();

    // A later registration of the same name replaces the earlier one.
    void RegisterCommand(const std::u16string& name, const std::u16string& description, Factory factory);
    bool UnregisterCommand(const std::u16string& name);
    bool HasCommand(const std::u16string& name) const { return commands_.count(name) != 0; }
    // Runs the line: its first word names the command, the rest (blanks after the name dropped) is its text.
    // False when no command has that name.
    bool Execute(const std::u16string& line);
    // Pairs of name and description, sorted by name.
    std::map<std::u16string, std::u16string> Describe() const;

private:
    struct Entry {
        std::u16string description;
        Factory factory;
    };
    std::map<std::u16string, Entry> commands_;
};

}
