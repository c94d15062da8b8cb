// The theme parser over the guarded XML reader; the whole document is checked before the theme takes any of it.
#include "toolkit/qelui/ui/KeyframeThemeParser.h"

#include "toolkit/qelcore/xml/GuardedXmlReader.h"

#include <vector>

namespace qelui::ui {

namespace {

using qelcore::xml::XmlElement;

// The toolkit's ids lie below 4096; the application's follow from its domain's start.
constexpr int32_t kLargestColourID = kColor_ApplicationDomainStart + kApplicationColorCount - 1;

// Thrown from any depth of the reader and caught in Parse, which turns it into false and the
// reason.
struct Failure {
    std::string reason;
};

// Holds the values between reading and applying, so a failure halfway through the document leaves
// the theme untouched.
struct Read {
    struct Size {
        int32_t scheme, font;
        float size;
    };
    struct Frame {
        int32_t id;
        bool generic;
        float brightness;
        ThemeHSVA colour;
    };
    std::vector<Size> sizes;
    std::vector<Frame> frames;
};

// Keeps only a reference to the limits, which must outlive it; in Parse both live in the same
// call.
class Reader {
public:
    explicit Reader(const qelcore::xml::XmlLimits& limits) : limits_(limits) {}

    // Elements with other names are skipped without an error, while a wrong root or a bad
    // attribute fails the whole document. Repeated sections add to the same lists in document
    // order.
    void Document(const XmlElement& root, Read& read)
    {
        if (root.name != "ThemeParameters")
            throw Failure{"the root element is \"" + root.name + "\", not \"ThemeParameters\""};
        for (const XmlElement& part : root.children) {
            if (part.name == "ThemeFonts")
                for (const XmlElement& size : part.children)
                    if (size.name == "FontSize")
                        read.sizes.push_back({Integer(size, "scheme", 0, 15), Integer(size, "name", 0, 255),
                                              Number(size, "size", 1, 200)});
            if (part.name == "ThemeColors")
                for (const XmlElement& theme : part.children)
                    if (theme.name == "Theme")
                        Frames(theme, read);
        }
    }

private:
    void Frames(const XmlElement& theme, Read& read)
    {
        const std::string* point = theme.Attribute("t");
        const bool generic = point && *point == "generic";
        // A generic theme has no brightness, and its 0 is not used when the frames are applied. A
        // missing "t" is not generic, so Number rejects it.
        const float brightness = generic ? 0 : Number(theme, "t", 0, 1);
        for (const XmlElement& frame : theme.children) {
            if (frame.name != "KeyFrame")
                continue;
            ThemeHSVA colour;
            colour.value = Number(frame, "v", 0, 1);
            colour.hue = Optional(frame, "h", 0, 360, 0);
            colour.saturation = Optional(frame, "s", 0, 1, 0);
            colour.alpha = Optional(frame, "a", 0, 1, 1);
            read.frames.push_back({Integer(frame, "name", 0, kLargestColourID), generic, brightness, colour});
        }
    }

    // The default stands in only for an absent attribute. One that is present but malformed or out
    // of range still fails.
    float Optional(const XmlElement& element, std::string_view name, double low, double high, float otherwise)
    {
        return element.Attribute(name) ? Number(element, name, low, high) : otherwise;
    }

    // The range is checked before the cast, so the number fits the integer. 2.5 differs from its
    // cast, 2, and is refused.
    int32_t Integer(const XmlElement& element, std::string_view name, int32_t low, int32_t high)
    {
        const float number = Number(element, name, low, high);
        if (number != static_cast<int32_t>(number))
            throw Failure{Where(element) + "\"" + std::string(name) + "\" is no whole number"};
        return static_cast<int32_t>(number);
    }

    // Both bounds are allowed values: a brightness of 0 or 1 passes. The text is tested for null
    // before it is read.
    float Number(const XmlElement& element, std::string_view name, double low, double high)
    {
        const std::string* text = element.Attribute(name);
        double number = 0;
        if (!text || !qelcore::xml::ReadNumber(*text, limits_, number) || number < low || number > high)
            throw Failure{Where(element) + "\"" + std::string(name) + "\" is missing or out of range"};
        return static_cast<float>(number);
    }

    static std::string Where(const XmlElement& element) { return "line " + std::to_string(element.line) + ": "; }

    const qelcore::xml::XmlLimits& limits_;
};

}

// Works in three stages: XML into elements, elements into checked values, values into the theme.
// Only the last touches the theme, and nothing in it reports a failure.
bool KeyframeThemeParser::Parse(std::string_view text, std::string& reason)
{
    const qelcore::xml::XmlLimits limits;
    XmlElement root;
    qelcore::xml::XmlError error;
    if (!qelcore::xml::ReadXmlDocument(text, "theme", limits, root, error)) {
        reason = error.Text();
        return false;
    }
    Read read;
    try {
        Reader(limits).Document(root, read);
    } catch (const Failure& failure) {
        reason = failure.reason;
        return false;
    }
    // Entries are applied in document order, so a later size for the same scheme and font is set
    // after an earlier one.
    for (const Read::Size& size : read.sizes)
        theme_.SetSchemeFontSize(size.scheme, size.font, size.size);
    for (const Read::Frame& frame : read.frames) {
        if (frame.generic)
            theme_.SetGenericColor(frame.id, frame.colour);
        else
            theme_.SetKeyFrame(frame.id, frame.brightness, frame.colour);
    }
    // Selects the current scheme again now that the new sizes are stored; done before the loop, it
    // would still meet the old ones.
    theme_.SetFontSizeScheme(theme_.GetFontSizeScheme());
    return true;
}

}
