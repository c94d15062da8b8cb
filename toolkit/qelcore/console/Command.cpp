// The console command registry.
#include "toolkit/qelcore/console/Command.h"

namespace qelcore::console {

// Maps names to factories and runs a console line by making a fresh command for it, which is
// destroyed when the call ends. One registry serves the process and is built at first use.
Command::~Command() = default;

CommandRegistry& CommandRegistry::Get()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::RegisterCommand(const std::u16string& name, const std::u16string& description, Factory factory)
{
    commands_[name] = Entry{description, std::move(factory)};
}

bool CommandRegistry::UnregisterCommand(const std::u16string& name) { return commands_.erase(name) != 0; }

bool CommandRegistry::Execute(const std::u16string& line)
{
    const size_t start = line.find_first_not_of(u" \t");
    if (start == std::u16string::npos)
        return false;
    const size_t end = line.find_first_of(u" \t", start);
    // For "  echo hi" start is 2 and end is 6, which gives "echo". When nothing follows the name,
    // end is npos and substr runs to the end of the line.
    const std::u16string name = line.substr(start, end == std::u16string::npos ? end : end - start);
    const auto found = commands_.find(name);
    // An entry registered with an empty factory counts as unknown, since calling an empty
    // std::function throws.
    if (found == commands_.end() || !found->second.factory)
        return false;
    const size_t textStart = end == std::u16string::npos ? line.size() : line.find_first_not_of(u" \t", end);
    const std::u16string text = textStart == std::u16string::npos ? std::u16string() : line.substr(textStart);
    // A copy of the factory: the command may unregister itself while it runs.
    const Factory factory = found->second.factory;
    const std::unique_ptr<Command> command = factory(name, found->second.description);
    // The factory may give null. The line still counts as handled: true means that the name was
    // found.
    if (command)
        command->Execute(text);
    return true;
}

std::map<std::u16string, std::u16string> CommandRegistry::Describe() const
{
    std::map<std::u16string, std::u16string> described;
    for (const auto& [name, entry] : commands_)
        described.emplace(name, entry.description);
    return described;
}

}
