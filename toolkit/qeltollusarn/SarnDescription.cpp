// Dialog descriptions: each element checked against the vocabulary, its layout options read as layout-solve reads
// them; the first fault ends the read.
#include "toolkit/qeltollusarn/SarnDescription.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qeltollusarn/LayoutOptions.h"

#include <cstring>

namespace qeltollusarn {
namespace {

using qelcore::xml::XmlElement;
using qelcore::xml::XmlError;

// What an element may carry besides the name and the layout options.
enum OwnAttribute : unsigned { kText = 1, kAction = 2, kTitle = 4 };

// One row of the vocabulary: the element's name, the view it makes, the kind its options are
// parsed under, and a mask of the OwnAttribute values it accepts.
struct ElementEntry {
    const char* element;
    ViewKind kind;
    const char* layoutKind; // as layout-solve names it
    unsigned own;
};

// The dialog is laid out as a column, and each control as an item. A button's mask is 1 | 2 = 3,
// so it takes text and action but no title.
const ElementEntry kElements[] = {
    {"dialog", ViewKind::Dialog, "column", kTitle},    {"column", ViewKind::Column, "column", 0},
    {"row", ViewKind::Row, "row", 0},                  {"stack", ViewKind::Stack, "stack", 0},
    {"label", ViewKind::Label, "item", kText},         {"edit", ViewKind::Edit, "item", kText},
    {"checkbox", ViewKind::Checkbox, "item", kText},   {"button", ViewKind::Button, "item", kText | kAction},
    {"spacer", ViewKind::Spacer, "item", 0},
};

// These are written as attributes with a value but handed on as bare words; see Option.
const char* const kFlags[] = {"hbalance", "vbalance", "own", "hidden"};
// Options of layout-solve that mean nothing in a description.
const char* const kRefused[] = {"first", "leaf", "twopass"};

bool IsOneOf(const std::string& name, const char* const* begin, const char* const* end)
{
    for (const char* const* entry = begin; entry != end; ++entry)
        if (name == *entry)
            return true;
    return false;
}

// Walks the element tree and fills the view tree beside it. Each step returns false on a fault,
// which unwinds the recursion at once, so error_ keeps the first fault met.
class DescriptionReader {
public:
    DescriptionReader(const std::string& file, XmlError& error) : file_(file), error_(error) {}

    // Checks an element before its children, so faults are found in document order. After a false
    // return the view may be half filled; ReadDescription clears it.
    bool View(const XmlElement& element, bool top, ViewDescription& view)
    {
        const ElementEntry* entry = Find(element.name);
        // One comparison catches two faults: a root that is not a dialog (false != true) and a
        // dialog nested inside another element (true != false).
        if (!entry || (entry->kind == ViewKind::Dialog) != top)
            return Fail(element, top ? "the root element is '" + element.name + "', not 'dialog'"
                                     : "unexpected element '" + element.name + "'");
        view.kind = entry->kind;
        if (!element.text.empty())
            return Fail(element, "unexpected text in '" + element.name + "'");
        // Relies on view.kind being set above, because IsContainer reads it and a fresh view
        // counts as a column.
        if (!view.IsContainer() && !element.children.empty())
            return Fail(element, "'" + element.name + "' holds no elements");
        if (!Attributes(element, *entry, view))
            return false;
        // Sized once before the loop, so the reference passed to each nested call stays valid
        // while that child is filled in place.
        view.children.resize(element.children.size());
        for (std::size_t i = 0; i < element.children.size(); ++i)
            if (!View(element.children[i], false, view.children[i]))
                return false;
        return true;
    }

private:
    static const ElementEntry* Find(const std::string& name)
    {
        for (const ElementEntry& entry : kElements)
            if (name == entry.element)
                return &entry;
        return nullptr;
    }

    // Returns false so that a caller can record the fault and leave in one statement.
    bool Fail(const XmlElement& element, std::string reason)
    {
        error_ = {file_, element.line, std::move(reason)};
        return false;
    }

    // Takes the name and the element's own attributes directly and collects the rest as options,
    // parsed together at the end. For example, a label with text="Hi", w="40" and hidden="true"
    // yields the options "w=40" and "hidden".
    bool Attributes(const XmlElement& element, const ElementEntry& entry, ViewDescription& view)
    {
        std::vector<std::string> options;
        for (const auto& [name, value] : element.attributes) {
            // The order of the branches matters: text, title or action reaches the refusal only if
            // the element's mask did not accept it, as with text on a row, whose mask is 0. A name
            // not known here goes on as an option for ParseViewOptions to judge.
            if (name == "name")
                view.name = value;
            else if ((name == "text" && (entry.own & kText)) || (name == "title" && (entry.own & kTitle)))
                view.text = qelcore::utility::UTF8to16(value);
            else if (name == "action" && (entry.own & kAction))
                view.action = value;
            else if (IsOneOf(name, std::begin(kRefused), std::end(kRefused)) ||
                     name == "text" || name == "title" || name == "action")
                return Fail(element, "'" + element.name + "' takes no attribute '" + name + "'");
            else if (!Option(element, name, value, options))
                return false;
        }
        try {
            const ViewOptions read = ParseViewOptions(entry.layoutKind, options);
            // Only these two results are used; whether a view is a container follows from its
            // kind.
            view.attributes = read.attributes;
            view.hidden = read.hidden;
        } catch (const BadOption& bad) {
            // Turns the exception into an ordinary fault, which adds the file and the element's
            // line to its reason.
            return Fail(element, bad.what());
        }
        return true;
    }

    bool Option(const XmlElement& element, const std::string& name, const std::string& value,
                std::vector<std::string>& options)
    {
        if (!IsOneOf(name, std::begin(kFlags), std::end(kFlags))) {
            options.push_back(name + "=" + value);
            return true;
        }
        if (value != "true" && value != "false")
            return Fail(element, "the flag '" + name + "' is 'true' or 'false', not '" + value + "'");
        // A flag set to "false" adds nothing, so it reads the same as one left out.
        if (value == "true")
            options.push_back(name);
        return true;
    }

    // Both are references to the caller's objects, which must outlive the reader.
    const std::string& file_;
    XmlError& error_;
};

}

bool ReadDescription(std::string_view bytes, const std::string& file, ViewDescription& top, XmlError& error)
{
    XmlElement root;
    if (!qelcore::xml::ReadXmlDocument(bytes, file, qelcore::xml::XmlLimits{}, root, error))
        return false;
    // Starts from an empty view, so nothing from an earlier read remains. If the XML itself cannot
    // be read, top is left as it came.
    top = ViewDescription{};
    DescriptionReader reader(file, error);
    if (reader.View(root, true, top))
        return true;
    // Drops the part read before the fault, so a caller does not get half a dialog.
    top = ViewDescription{};
    return false;
}

}
