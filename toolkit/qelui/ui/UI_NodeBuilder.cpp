// Node archives built into node trees: the archive element checked, then each node made, given its attributes and
// placed under its parent; the first fault drops everything made.
#include "toolkit/qelui/ui/UI_NodeBuilder.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_ScrollBar.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <algorithm>
#include <cmath>

namespace qelui::ui {

namespace {

using qelcore::xml::XmlElement;
using qelcore::xml::XmlError;
using qelcore::xml::XmlLimits;

// Turns a parsed archive into a tree of nodes in one recursive pass. A table of built-in classes
// says how each is made and, as a mask of the bits below, which attributes it accepts; other class
// names go to the caller's factory. For each element the names are checked before the node is
// made, then its attributes are applied, and then its children are built and appended. Each step
// stops at its first failure and the callers return at once, so the error describes one fault and
// the result is null.
enum ClassAttribute : uint32_t { kText = 1, kFontSize = 2, kImage = 4, kValue = 8, kFlags = 16 };

// The mask holds ClassAttribute bits. The maker takes the flags because a scroll bar needs them in
// its constructor.
struct ClassEntry {
    const char* name;
    uint32_t attributes;
    UI_NodeP (*make)(uint32_t flags);
};

// Gives default-constructed classes the signature the table needs and ignores the flags.
template <typename Node>
UI_NodeP Make(uint32_t)
{
    return UI_NodeP(new Node);
}

UI_NodeP MakeScrollBar(uint32_t flags) { return UI_NodeP(new controls::UI_ScrollBar(flags)); }

// The masks must agree with the casts in ApplyOwn: text and fontSize need a UI_TextControlBase,
// image a UI_StaticImage and value a UI_Button. A wrong bit would make the reference cast throw
// std::bad_cast.
const ClassEntry kClasses[] = {
    {"UI_SubView", 0, Make<UI_SubView>},
    {"UI_StaticText", kText | kFontSize, Make<controls::UI_StaticText>},
    {"UI_StaticImage", kImage, Make<controls::UI_StaticImage>},
    {"UI_Divider", 0, Make<controls::UI_Divider>},
    {"UI_TextButton", kText | kFontSize | kValue, Make<controls::UI_TextButton>},
    {"UI_Checkbox", kText | kFontSize | kValue, Make<controls::UI_Checkbox>},
    {"UI_ScrollBar", kFlags, MakeScrollBar},
};

// Matches the exact spelling, including case. Null means the name is left to the factory.
const ClassEntry* FindClass(const std::string& name)
{
    for (const ClassEntry& entry : kClasses)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The attribute names and the class attribute each stands for (0: every node has it).
struct AttributeName {
    const char* name;
    uint32_t attribute;
};

// A name missing here is refused for every class, so a new attribute needs an entry here as well
// as code that reads it.
const AttributeName kAttributes[] = {
    {"class", 0}, {"id", 0}, {"rect", 0}, {"hidden", 0},
    {"text", kText}, {"fontSize", kFontSize}, {"image", kImage}, {"value", kValue}, {"flags", kFlags},
};

// Builds one archive; the first fault is kept in the error.
class TreeBuilder {
public:
    // Keeps references to all four arguments, so the builder must not outlive them; Build uses it
    // as a temporary.
    TreeBuilder(const UI_NodeBuilder::Factory& factory, const XmlLimits& limits, const std::string& file, XmlError& error)
        : factory_(factory), limits_(limits), file_(file), error_(error)
    {
    }

    UI_NodeP Archive(const XmlElement& archive)
    {
        const std::string* version = archive.Attribute("version");
        if (archive.name != "UINodeArchive")
            return Fail(archive, "the root element is '" + archive.name + "', not 'UINodeArchive'");
        // Having version and exactly one attribute rules out any other. The value is compared as
        // text, so "1.0" is refused.
        if (!version || *version != "1" || archive.attributes.size() != 1)
            return Fail(archive, "the archive must have version=\"1\" and no other attribute");
        if (archive.children.size() != 1 || !archive.text.empty())
            return Fail(archive, "the archive must hold exactly one node");
        UI_NodeP root = Node(archive.children.front());
        if (!root)
            return nullptr;
        // The root keeps its size but loses its position, and is shown whatever its hidden
        // attribute said. A rect of "10 20 300 200" ends as 0, 0, 300, 200. As the size stays the
        // same, the children do not move.
        const RectF frame = root->UI_GetLocalRectF(true);
        root->UI_SetLocalRectF(RectF(0, 0, frame.width, frame.height));
        root->UI_Show(true);
        return root;
    }

private:
    // Returns false so that a check can record its fault and leave in one statement. Fail does the
    // same for functions that return a node.
    bool Refuse(const XmlElement& element, std::string reason)
    {
        error_ = {file_, element.line, std::move(reason)};
        return false;
    }

    std::nullptr_t Fail(const XmlElement& element, std::string reason)
    {
        Refuse(element, std::move(reason));
        return nullptr;
    }

    UI_NodeP Node(const XmlElement& element)
    {
        if (element.name != "node")
            return Fail(element, "unexpected element '" + element.name + "'");
        if (!element.text.empty())
            return Fail(element, "unexpected text in a node");
        const std::string* className = element.Attribute("class");
        if (!className)
            return Fail(element, "a node without a class");
        const ClassEntry* entry = FindClass(*className);
        // A class from the factory gets an empty mask, so it may carry only class, id, rect and
        // hidden.
        const uint32_t allowed = entry ? entry->attributes : 0;
        // Runs before the class is known to exist, so an unknown class with a text attribute is
        // reported for the attribute.
        if (!CheckAttributeNames(element, allowed))
            return nullptr;
        // Read ahead of the other values because the maker needs it. The name check has already
        // limited flags to classes that accept it, and the rest get 0.
        uint32_t flags = 0;
        if (!ReadInteger(element, "flags", 0, flags))
            return nullptr;
        // The table is asked first, so the factory never sees a built-in name. No factory, or a
        // null result from it, ends as an unknown class.
        UI_NodeP node = entry ? entry->make(flags) : factory_ ? factory_(*className) : nullptr;
        if (!node)
            return Fail(element, "unknown class '" + *className + "'");
        // The node gets its rect before the archive's children are added. They are thus placed
        // against its final size and are not shifted by their bindings.
        if (!ApplyCommon(*node, element) || !ApplyOwn(*node, element))
            return nullptr;
        for (const XmlElement& child : element.children) {
            UI_NodeP made = Node(child);
            if (!made)
                return nullptr;
            // Archive order becomes child order, so where siblings overlap the later element is
            // the one hit.
            node->ChildPushBack(made);
        }
        return node;
    }

    bool CheckAttributeNames(const XmlElement& element, uint32_t allowed)
    {
        for (const auto& [name, value] : element.attributes) {
            const AttributeName* known = nullptr;
            for (const AttributeName& candidate : kAttributes)
                if (name == candidate.name)
                    known = &candidate;
            // A common attribute has bit 0 and passes for every class. For UI_StaticImage the mask
            // is 4, so image passes (4 & 4), while text is refused (1 & 4 is 0).
            if (!known || (known->attribute != 0 && !(known->attribute & allowed)))
                return Refuse(element, "attribute '" + name + "' is not one of this class");
        }
        return true;
    }

    // An absent attribute leaves the node as its constructor made it.
    bool ApplyCommon(UI_Node& node, const XmlElement& element)
    {
        if (const std::string* id = element.Attribute("id"))
            node.UI_SetNodeID(*id);
        if (const std::string* rect = element.Attribute("rect")) {
            RectF frame;
            if (!ReadRect(*rect, frame))
                return Refuse(element, "rect must be four numbers L T W H, the size not negative");
            node.UI_SetLocalRectF(frame);
        }
        if (const std::string* hidden = element.Attribute("hidden")) {
            if (*hidden != "true" && *hidden != "false" && *hidden != "1" && *hidden != "0")
                return Refuse(element, "hidden must be true, false, 1 or 0");
            // The sense is turned round: hidden="0" calls UI_Show(true).
            node.UI_Show(*hidden == "false" || *hidden == "0");
        }
        return true;
    }

    // The casts rely on CheckAttributeNames having refused any attribute the class does not
    // accept.
    bool ApplyOwn(UI_Node& node, const XmlElement& element)
    {
        if (const std::string* text = element.Attribute("text"))
            dynamic_cast<controls::UI_TextControlBase&>(node).SetLabelText(qelcore::utility::UTF8to16(*text));
        if (const std::string* size = element.Attribute("fontSize")) {
            double points = 0;
            if (!qelcore::xml::ReadNumber(*size, limits_, points) || points <= 0)
                return Refuse(element, "fontSize must be a positive number");
            dynamic_cast<controls::UI_TextControlBase&>(node).SetCustomFontSize(static_cast<float>(points));
        }
        if (const std::string* image = element.Attribute("image"))
            dynamic_cast<controls::UI_StaticImage&>(node).SetImageName(*image);
        uint32_t value = 0;
        // Tested first so that, without the attribute, SetValue is not called and the button keeps
        // its own starting value.
        if (element.Attribute("value")) {
            if (!ReadInteger(element, "value", 0, value))
                return false;
            dynamic_cast<controls::UI_Button&>(node).SetValue(static_cast<int32_t>(value));
        }
        return true;
    }

    // A whole non-negative number within the limits; the fallback when the attribute is absent.
    bool ReadInteger(const XmlElement& element, const char* name, uint32_t fallback, uint32_t& out)
    {
        const std::string* text = element.Attribute(name);
        double number = fallback;
        // Comparing with the floor refuses fractions: 2.5 differs from 2. On refusal the output is
        // left untouched.
        if (text && (!qelcore::xml::ReadNumber(*text, limits_, number) || number < 0 || number != std::floor(number)))
            return Refuse(element, std::string(name) + " must be a whole number from 0");
        out = static_cast<uint32_t>(number);
        return true;
    }

    // Four numbers separated by blanks.
    bool ReadRect(std::string_view text, RectF& frame) const
    {
        double numbers[4];
        for (double& number : numbers) {
            const size_t start = text.find_first_not_of(' ');
            // The text ran out before the fourth number.
            if (start == std::string_view::npos)
                return false;
            text.remove_prefix(start);
            // After the last number find returns npos, which the minimum turns into the remaining
            // length.
            const size_t end = std::min(text.find(' '), text.size());
            if (!qelcore::xml::ReadNumber(text.substr(0, end), limits_, number))
                return false;
            text.remove_prefix(end);
        }
        // Trailing spaces are allowed, but a fifth value is not.
        if (text.find_first_not_of(' ') != std::string_view::npos || numbers[2] < 0 || numbers[3] < 0)
            return false;
        frame = RectF(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]), static_cast<float>(numbers[2]),
                      static_cast<float>(numbers[3]));
        return true;
    }

    const UI_NodeBuilder::Factory& factory_;
    const XmlLimits& limits_;
    const std::string& file_;
    XmlError& error_;
};

}

UI_NodeBuilder::UI_NodeBuilder(Factory factory, const XmlLimits& limits) : factory_(std::move(factory)), limits_(limits) {}

// A document that cannot be read gives null without reaching Build.
UI_NodeP UI_NodeBuilder::BuildFromBytes(std::string_view bytes, const std::string& file, XmlError& error) const
{
    XmlElement archive;
    return qelcore::xml::ReadXmlDocument(bytes, file, limits_, archive, error) ? Build(archive, file, error) : nullptr;
}

UI_NodeP UI_NodeBuilder::BuildFromFile(const std::filesystem::path& path, XmlError& error) const
{
    XmlElement archive;
    // The path's text serves as the file name in build errors.
    return qelcore::xml::ReadXmlFile(path, limits_, archive, error) ? Build(archive, path.string(), error) : nullptr;
}

// Makes a fresh TreeBuilder for each call, so one UI_NodeBuilder can build many archives.
UI_NodeP UI_NodeBuilder::Build(const XmlElement& archive, const std::string& file, XmlError& error) const
{
    return TreeBuilder(factory_, limits_, file, error).Archive(archive);
}

// True for the names that are never passed to the factory.
bool UI_NodeBuilder::IsBuiltInClass(const std::string& className) { return FindClass(className) != nullptr; }

}
