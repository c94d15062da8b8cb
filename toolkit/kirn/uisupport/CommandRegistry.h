// Command names and ids: the registry read from a "cmdreg" document, so menus and key maps can name commands.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kirn::uisupport {

class CommandRegistry {
public:
    static CommandRegistry& Get();

    // Reads the "cmd" entries (each a "name" and an "id" between 1 and 65535) of the document; with replace the
    // earlier entries go first. False with the reason when the document is no registry; the registry is then
    // left as it was.
    bool LoadFromBuffer(std::string_view text, bool replace, std::string* reason = nullptr);
    // The id of the name, or 0.
    int32_t CommandIDForName(std::string_view name) const;
    // The name of the id, or empty.
    std::string NameForCommandID(int32_t id) const;
    const std::map<std::string, int32_t, std::less<>>& GetCommands() const { return commands_; }
    void Clear() { commands_.clear(); }

private:
    std::map<std::string, int32_t, std::less<>> commands_;
};

}
