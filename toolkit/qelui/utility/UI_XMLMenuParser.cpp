// The menu definition parser over the guarded XML reader.
#include "toolkit/qelui/utility/UI_XMLMenuParser.h"

#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/xml/GuardedXmlReader.h"

namespace qelui::utility {

namespace {

using qelcore::xml::XmlElement;

// Turns a "menudef" document into menu items in two stages: Parser fills a scratch menu, and the
// constructor copies its entries to the caller's menu only once the whole document has parsed.
// Fill and AppendMenu call each other to follow nested menus, while ItemID and Number check the
// ids. A bad id or command throws Failure, which the constructor catches and keeps as the error
// text, so an error deep in the tree leaves the caller's menu unchanged.
constexpr int32_t kLargestID = 65535;

struct Failure {
    std::string reason;
};

// Titles written as "(" key ")" are keys too.
std::u16string title(const XmlElement& element)
{
    const std::string* text = element.Attribute("title");
    if (!text)
        return {};
    std::string_view view = *text;
    // Strips the outer brackets only around a key: "($$$/File=File)" becomes "$$$/File=File",
    // while a plain title such as "(none)" keeps them.
    if (view.size() > 2 && view.front() == '(' && view.back() == ')' && view.substr(1, 4) == "$$$/")
        view = view.substr(1, view.size() - 2);
    return qelcore::config::Localizer::Get()->GetLocalizedString(view);
}

bool forThisSystem(const XmlElement& element)
{
    const std::string* os = element.Attribute("os");
    // An element without the attribute belongs to every system; otherwise the value must be
    // exactly "win".
    return !os || *os == "win";
}

// Lives for a single Fill call from the constructor. Its members are references, so the names,
// function, limits and map must outlive it.
class Parser {
public:
    Parser(const std::map<std::string, int32_t>& names, const UI_XMLMenuParser::NameToID& nameToID,
           const qelcore::xml::XmlLimits& limits, std::map<int32_t, OSMenuP>& menus)
        : names_(names), nameToID_(nameToID), limits_(limits), menus_(menus)
    {
    }

    void Fill(OSMenu& menu, const XmlElement& element)
    {
        for (const XmlElement& child : element.children) {
            // Skipped before anything else is read, so a bad id or unknown command inside an
            // element for another system causes no failure.
            if (!forThisSystem(child))
                continue;
            if (child.name == "separator")
                menu.AppendSeparator();
            else if (child.name == "menuitem")
                menu.AppendItem(title(child), ItemID(child));
            else if (child.name == "menu")
                AppendMenu(menu, child);
        }
    }

private:
    void AppendMenu(OSMenu& menu, const XmlElement& element)
    {
        OSMenuP sub = CreateOSMenu();
        Fill(*sub, element);
        const int32_t id = element.Attribute("id") ? Number(element, "id") : 0;
        // Runs after the submenu's own children, so if an inner menu has the same menuid, this
        // outer one replaces it.
        if (element.Attribute("menuid"))
            menus_[Number(element, "menuid")] = sub;
        menu.AppendItem(title(element), id, sub);
    }

    int32_t ItemID(const XmlElement& element)
    {
        // An explicit id takes precedence, and the command is then not looked up at all.
        if (element.Attribute("id"))
            return Number(element, "id");
        const std::string* command = element.Attribute("command");
        if (!command)
            throw Failure{Where(element) + "an item without an id or a command"};
        const auto named = names_.find(*command);
        // An empty function must not be called, so without one an unlisted command gives 0, which
        // the range check below rejects.
        const int32_t id = named != names_.end() ? named->second : nameToID_ ? nameToID_(*command) : 0;
        if (id < 1 || id > kLargestID)
            throw Failure{Where(element) + "the command \"" + *command + "\" is unknown"};
        return id;
    }

    // The attribute must be present, since its pointer is dereferenced unchecked. The upper bound
    // comes from limits_, where the constructor sets maxMagnitude to 65535; the tests here refuse
    // values below 1 and fractions, as 12.5 differs from its whole part 12.
    int32_t Number(const XmlElement& element, std::string_view attribute)
    {
        double number = 0;
        if (!qelcore::xml::ReadNumber(*element.Attribute(attribute), limits_, number) || number < 1 ||
            number != static_cast<int32_t>(number))
            throw Failure{Where(element) + "the " + std::string(attribute) + " is no number from 1 to 65535"};
        return static_cast<int32_t>(number);
    }

    static std::string Where(const XmlElement& element) { return "line " + std::to_string(element.line) + ": "; }

    const std::map<std::string, int32_t>& names_;
    const UI_XMLMenuParser::NameToID& nameToID_;
    const qelcore::xml::XmlLimits& limits_;
    std::map<int32_t, OSMenuP>& menus_;
};

}

UI_XMLMenuParser::UI_XMLMenuParser(OSMenu* menu, std::string_view text, const std::map<std::string, int32_t>& names,
                                   NameToID nameToID)
{
    qelcore::xml::XmlLimits limits;
    limits.maxMagnitude = kLargestID;
    XmlElement root;
    qelcore::xml::XmlError error;
    if (!qelcore::xml::ReadXmlDocument(text, "menu", limits, root, error)) {
        error_ = error.Text();
        return;
    }
    if (root.name != "menudef") {
        error_ = "the root element is \"" + root.name + "\", not \"menudef\"";
        return;
    }
    OSMenuP built = CreateOSMenu();
    std::map<int32_t, OSMenuP> menus;
    try {
        Parser(names, nameToID, limits, menus).Fill(*built, root);
    } catch (const Failure& failure) {
        error_ = failure.reason;
        return;
    }
    // Without a target menu the document is still checked and errors are reported, but menus_
    // stays empty and GetMenuForID finds nothing.
    if (!menu)
        return;
    for (int32_t index = 0; index < built->Size(); ++index) {
        const OSMenu::Item& item = *built->GetItem(index);
        if (item.separator)
            menu->AppendSeparator();
        else
            menu->AppendItem(item.text, item.commandId, item.subMenu);
    }
    menus_ = std::move(menus);
}

OSMenu* UI_XMLMenuParser::GetMenuForID(int32_t menuId) const
{
    const auto found = menus_.find(menuId);
    return found == menus_.end() ? nullptr : found->second.get();
}

}
