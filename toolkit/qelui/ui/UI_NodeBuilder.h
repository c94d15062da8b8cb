// Node trees from node archives: XML read by the guarded reader, built whole or not at all.
//
// The archive's vocabulary:
//   <UINodeArchive version="1">        the root element; no other attribute, exactly one node inside
//     <node class="C" id="I" rect="L T W H" hidden="true|false|1|0" ...>   one element per node, children nested
//   Every node: class (required), id, rect (four numbers, width and height not negative), hidden.
//   Classes and their own attributes:
//     UI_SubView                       -
//     UI_StaticText                    text, fontSize
//     UI_StaticImage                   image (a resource name)
//     UI_Divider                       -
//     UI_TextButton, UI_Checkbox       text, fontSize, value (an integer)
//     UI_ScrollBar                     flags (a non-negative integer)
//   Any other class name is asked of the builder's factory, whose nodes take the common attributes only.
// Numbers are decimal, finite and within the limits' magnitude (100,000 by default); the limits of depth and of
// elements count the archive element too. The root node is placed at (0, 0) with its size and shown.
#pragma once

#include "toolkit/qelcore/xml/GuardedXmlReader.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qelui::ui {

class UI_NodeBuilder {
public:
    // A node of a class the toolkit does not build, or null when the factory does not know the name.
    using Factory = std::function<UI_NodeP(const std::string& className)>;

    explicit UI_NodeBuilder(Factory factory = {}, const qelcore::xml::XmlLimits& limits = {});

    // The tree's root, or null with the error.
    UI_NodeP BuildFromBytes(std::string_view bytes, const std::string& file, qelcore::xml::XmlError& error) const;
    UI_NodeP BuildFromFile(const std::filesystem::path& path, qelcore::xml::XmlError& error) const;
    UI_NodeP Build(const qelcore::xml::XmlElement& archive, const std::string& file, qelcore::xml::XmlError& error) const;

    // Whether the toolkit builds the class itself; such names never reach the factory.
    static bool IsBuiltInClass(const std::string& className);

private:
    Factory factory_;
    qelcore::xml::XmlLimits limits_;
};

}
