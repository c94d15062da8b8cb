// The guarded XML reader on QXmlStreamReader.
#include "toolkit/qelcore/xml/GuardedXmlReader.h"

#include "toolkit/qelcore/xml/AttributeCount.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <system_error>

namespace qelcore::xml {

namespace {

// Qt's text is UTF-16; the tree and the reasons hold UTF-8.
std::string Utf8(QStringView text) { return text.toUtf8().toStdString(); }

std::string TooManyAttributes(const XmlLimits& limits)
{
    return "an element with more than " + std::to_string(limits.maxAttributes) + " attributes";
}

// Reads the elements of one document; the first failure stops it.
class TreeReader {
public:
    // fromRawData does not copy, and the limits are kept by reference, so both arguments must
    // outlive the reader.
    TreeReader(std::string_view bytes, const XmlLimits& limits)
        : reader_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), limits_(limits)
    {
    }

    // Empty when the document was read into root, else the reason.
    std::string Read(XmlElement& root)
    {
        // atEnd also turns true after a parse error, so the loop ends on malformed input too and
        // the error is looked for afterwards.
        while (!reader_.atEnd()) {
            const std::string reason = Step(root);
            if (!reason.empty())
                return reason;
        }
        if (reader_.hasError())
            return Utf8(reader_.errorString());
        return elements_ == 0 ? "the document has no element" : "";
    }

    int64_t Line() const { return reader_.lineNumber(); }

private:
    std::string Step(XmlElement& root)
    {
        switch (reader_.readNext()) {
        case QXmlStreamReader::DTD:
            return "a document type declaration is not allowed";
        case QXmlStreamReader::EntityReference:
            // Predefined entities such as &amp; come already resolved within the characters and do
            // not reach this case.
            return "the entity reference '" + Utf8(reader_.name()) + "' is not allowed";
        case QXmlStreamReader::StartElement:
            return Open(root);
        case QXmlStreamReader::EndElement:
            // The parser reports an end only for a start it has matched, so the innermost open
            // element is there to be removed.
            open_.pop_back();
            return "";
        case QXmlStreamReader::Characters:
            // Runs of nothing but whitespace are dropped, others are kept whole and joined around
            // child elements: <a>x<b/>y</a> gives a the text "xy".
            if (!open_.empty() && !reader_.isWhitespace())
                open_.back()->text += Utf8(reader_.text());
            return "";
        default:
            return "";
        }
    }

    std::string Open(XmlElement& root)
    {
        // open_ holds the ancestors of the new element: with a limit of 64, the element that would
        // be the 65th level is refused. This also bounds the recursion when the tree is destroyed.
        if (static_cast<int64_t>(open_.size()) >= limits_.maxDepth)
            return "elements nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
        if (++elements_ > limits_.maxElements)
            return "more than " + std::to_string(limits_.maxElements) + " elements";
        XmlElement* element = &root;
        if (!open_.empty()) {
            // Growing this vector may move the earlier children, but those are closed and no
            // longer in open_. The pointers there lead to ancestors, whose own vectors do not grow
            // meanwhile, so they stay valid.
            open_.back()->children.emplace_back();
            element = &open_.back()->children.back();
        }
        element->name = Utf8(reader_.name());
        element->line = reader_.lineNumber();
        // This counts what the parser made of the tag; namespace declarations are not among these
        // attributes, though FirstCrowdedElement counts their '='.
        if (reader_.attributes().size() > limits_.maxAttributes)
            return TooManyAttributes(limits_);
        // Attributes keep their prefix, as in "xlink:href", while the element's name above is the
        // local one.
        for (const QXmlStreamAttribute& attribute : reader_.attributes())
            element->attributes.emplace_back(Utf8(attribute.qualifiedName()), Utf8(attribute.value()));
        open_.push_back(element);
        return "";
    }

    QXmlStreamReader reader_;
    const XmlLimits& limits_;
    std::vector<XmlElement*> open_;
    int64_t elements_ = 0;
};

}

// The pointer leads into the attributes vector and is valid only until that vector changes or the
// element goes.
const std::string* XmlElement::Attribute(std::string_view attributeName) const
{
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

std::string XmlError::Text() const { return file + ":" + std::to_string(line) + ": " + reason; }

bool ReadXmlDocument(std::string_view bytes, const std::string& file, const XmlLimits& limits, XmlElement& root,
                     XmlError& error)
{
    root = XmlElement();
    if (bytes.size() > limits.maxBytes) {
        error = {file, 0, "larger than " + std::to_string(limits.maxBytes) + " bytes"};
        return false;
    }
    if (const std::optional<int64_t> line = FirstCrowdedElement(bytes, limits.maxAttributes)) {
        error = {file, *line, TooManyAttributes(limits)};
        return false;
    }
    TreeReader reader(bytes, limits);
    std::string reason = reader.Read(root);
    if (reason.empty())
        return true;
    // The line is where the parser stood when it stopped.
    error = {file, reader.Line(), std::move(reason)};
    // A failure midway leaves the elements read so far in root, so it is emptied again.
    root = XmlElement();
    return false;
}

bool ReadXmlFile(const std::filesystem::path& path, const XmlLimits& limits, XmlElement& root, XmlError& error)
{
    root = XmlElement();
    std::error_code failure;
    const uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure) {
        error = {path.string(), 0, "cannot be read: " + failure.message()};
        return false;
    }
    if (size > limits.maxBytes) {
        error = {path.string(), 0, "larger than " + std::to_string(limits.maxBytes) + " bytes"};
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // One byte more than allowed, so a file that grew since its size was taken is still refused.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Asking for one byte beyond the file's end normally sets the end and fail bits, so only the
    // bad bit counts as an error here.
    if (in.bad()) {
        error = {path.string(), 0, "cannot be read"};
        return false;
    }
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ReadXmlDocument(bytes, path.string(), limits, root, error);
}

bool ReadNumber(std::string_view text, const XmlLimits& limits, double& number)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // from_chars accepts "inf" and "nan", which isfinite refuses; "12px" fails because the parse
    // stops early. The limit itself is allowed: 100000 passes with the default.
    if (failure != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > limits.maxMagnitude)
        return false;
    number = value;
    return true;
}

}
