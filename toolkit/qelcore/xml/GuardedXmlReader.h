// The one reader of XML from outside the program: a whole document into a tree of elements, within limits given
// by the caller; a document type declaration, an entity reference the reader cannot resolve, or anything past a
// limit (an element's attributes are counted before the document is parsed) ends the read with the file, line and
// reason and no tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelcore::xml {

struct XmlLimits {
    size_t maxBytes = 1 << 20;
    int32_t maxDepth = 64;
    int32_t maxElements = 10000;
    // Attributes of one element.
    int32_t maxAttributes = 256;
    // Numbers read by ReadNumber lie within plus or minus this.
    double maxMagnitude = 100000;
};

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    // The text inside the element, without the whitespace between child elements.
    std::string text;
    int64_t line = 0;

    // The attribute's value, or null when the element has none of that name.
    const std::string* Attribute(std::string_view attributeName) const;
};

struct XmlError {
    std::string file;
    int64_t line = 0;
    std::string reason;

    // "FILE:LINE: REASON".
    std::string Text() const;
};

// The document's root element into root; false with the error otherwise, root then left empty. file names the
// source in the error.
bool ReadXmlDocument(std::string_view bytes, const std::string& file, const XmlLimits& limits, XmlElement& root,
                     XmlError& error);
// The same for a file, which is not read at all when it is larger than the limit.
bool ReadXmlFile(const std::filesystem::path& path, const XmlLimits& limits, XmlElement& root, XmlError& error);

// A decimal number, the whole text, finite and within the limits' magnitude.
bool ReadNumber(std::string_view text, const XmlLimits& limits, double& number);

}
