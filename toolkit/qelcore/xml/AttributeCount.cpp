// Counting attributes by the '=' between each name and its value, outside quoted values, comments, character data
// sections and processing instructions.
#include "toolkit/qelcore/xml/AttributeCount.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <string>

namespace qelcore::xml {

namespace {

// Moves through the document from one '<' to the next and lets the characters after it decide how
// far to skip. at_ only moves forward, and the newlines passed on the way are added to line_, so
// line_ is the line at_ stands on. It keeps a view, so the bytes must outlive it.
class Counter {
public:
    Counter(std::string_view bytes, int32_t limit) : bytes_(bytes), limit_(limit) {}

    std::optional<int64_t> Run()
    {
        for (size_t open; (open = bytes_.find('<', at_)) != std::string_view::npos;) {
            Advance(open + 1);
            // The longer openings are tested first: a comment or character data section also
            // starts with '!' and would otherwise end the count as a declaration.
            if (Next("!--"))
                SkipPast("-->");
            else if (Next("![CDATA["))
                SkipPast("]]>");
            else if (Next("!"))
                return std::nullopt;
            else if (Next("?"))
                SkipPast("?>");
            else if (Next("/"))
                SkipPast(">");
            else if (Crowded())
                return line_;
        }
        return std::nullopt;
    }

private:
    bool Next(std::string_view text) const { return bytes_.substr(at_, text.size()) == text; }

    void Advance(size_t to)
    {
        line_ += std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(to), '\n');
        at_ = to;
    }

    void SkipPast(std::string_view text)
    {
        const size_t found = bytes_.find(text, at_);
        // A section that is never closed takes the rest of the document, so Run finds no further
        // '<' and ends without a result.
        Advance(found == std::string_view::npos ? bytes_.size() : found + text.size());
    }

    // Through the start tag: whether it holds more attributes than the limit. A tag broken by another '<' ends there.
    bool Crowded()
    {
        int64_t count = 0;
        char quote = 0;
        for (; at_ < bytes_.size(); ++at_) {
            const char c = bytes_[at_];
            if (c == '\n')
                ++line_;
            if (quote) {
                // Only the quote that opened a value closes it: in a="x'=y" the apostrophe and the
                // second '=' belong to the value, and the count is one.
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                // at_ stays on this '<', so Run finds it next and treats it as the start of new
                // markup.
                return false;
            } else if (c == '>') {
                ++at_;
                // With a limit of 2 the third '=' ends the count, and Run reports the line of that
                // '='.
                return false;
            } else if (c == '=' && ++count > limit_) {
                return true;
            }
        }
        return false;
    }

    std::string_view bytes_;
    int32_t limit_;
    size_t at_ = 0;
    int64_t line_ = 1;
};

// A document in UTF-16, by its byte-order mark or its first '<', as UTF-8; nothing for any other document.
std::optional<std::string> Utf16AsUtf8(std::string_view bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    // As plain char, a byte of 0xFF could be negative and never equal 0xFF.
    const auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
    const bool little = (first == 0xFF && second == 0xFE) || (first == '<' && second == 0);
    const bool big = (first == 0xFE && second == 0xFF) || (first == 0 && second == '<');
    if (!little && !big)
        return std::nullopt;
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
}

}

std::optional<int64_t> FirstCrowdedElement(std::string_view bytes, int32_t limit)
{
    // The converted text lives until the end of this statement, as long as the Counter that views
    // it.
    if (const std::optional<std::string> utf8 = Utf16AsUtf8(bytes))
        return Counter(*utf8, limit).Run();
    return Counter(bytes, limit).Run();
}

}
