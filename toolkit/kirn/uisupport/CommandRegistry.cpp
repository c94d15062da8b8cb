// The command registry over the guarded XML reader.
#include "toolkit/kirn/uisupport/CommandRegistry.h"

#include "toolkit/qelcore/xml/GuardedXmlReader.h"

namespace kirn::uisupport {

namespace {

// Turns a "cmdreg" document into a map from command name to id and answers lookups in both
// directions. Loading collects entries in a local map and touches the registry only after the last
// one has passed, so a document refused halfway changes nothing. KeyCommandManager resolves names
// through the same shared instance, so a registry has to be loaded before the key maps that name
// its commands.
const qelcore::xml::XmlElement* child(const qelcore::xml::XmlElement& element, std::string_view name)
{
    for (const qelcore::xml::XmlElement& candidate : element.children)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

bool fail(std::string* reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
    return false;
}

}

CommandRegistry& CommandRegistry::Get()
{
    static CommandRegistry registry;
    return registry;
}

bool CommandRegistry::LoadFromBuffer(std::string_view text, bool replace, std::string* reason)
{
    qelcore::xml::XmlLimits limits;
    limits.maxMagnitude = 65535;
    qelcore::xml::XmlElement root;
    qelcore::xml::XmlError error;
    if (!qelcore::xml::ReadXmlDocument(text, "CommandRegistry", limits, root, error))
        return fail(reason, error.Text());
    if (root.name != "cmdreg")
        return fail(reason, "the root element is \"" + root.name + "\", not \"cmdreg\"");
    std::map<std::string, int32_t, std::less<>> read;
    for (const qelcore::xml::XmlElement& command : root.children) {
        if (command.name != "cmd")
            continue;
        const qelcore::xml::XmlElement* name = child(command, "name");
        const qelcore::xml::XmlElement* id = child(command, "id");
        double number = 0;
        // The null tests come first because the later ones read through the pointers. The cast
        // refuses fractions: 12.5 becomes 12, which differs from 12.5.
        if (!name || name->text.empty() || !id || !qelcore::xml::ReadNumber(id->text, limits, number) || number < 1 ||
            number != static_cast<int32_t>(number))
            return fail(reason, "line " + std::to_string(command.line) + ": a command without a name or a valid id");
        // A name repeated in the document keeps its last id.
        read[name->text] = static_cast<int32_t>(number);
    }
    if (replace)
        commands_.clear();
    // Without replace this merges: a known name takes the new id and names absent from the
    // document stay.
    for (auto& entry : read)
        commands_[entry.first] = entry.second;
    return true;
}

int32_t CommandRegistry::CommandIDForName(std::string_view name) const
{
    const auto found = commands_.find(name);
    return found == commands_.end() ? 0 : found->second;
}

std::string CommandRegistry::NameForCommandID(int32_t id) const
{
    // The map is ordered by name, so when two names share an id the one that sorts first is
    // returned.
    for (const auto& entry : commands_)
        if (entry.second == id)
            return entry.first;
    return {};
}

}
