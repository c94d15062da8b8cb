// Line readers of text dictionaries.
#include "app/lexivor/DictionaryReader.h"

#include "app/lexivor/LexivorError.h"

#include <string_view>

namespace rostek_private {

namespace {

// Cuts a dictionary buffer into UTF-16 lines, one per NextLine call. MakeDictionaryReader picks
// the reader from the first two bytes; the two UTF-16 readers share one line loop and differ only
// in ReadUnit. Each call overwrites the same line buffer, so a returned pointer holds its text
// only until the next call.
bool endsLine(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029'; }

}

DictionaryReader::~DictionaryReader() = default;

bool UnicodeReader::ReadUnit(char16_t& unit)
{
    if (end_ - pos_ < 2)
        return false;
    unit = static_cast<char16_t>(pos_[0] | pos_[1] << 8);
    pos_ += 2;
    return true;
}

bool ByteSwapUnicodeReader::ReadUnit(char16_t& unit)
{
    if (end_ - pos_ < 2)
        return false;
    unit = static_cast<char16_t>(pos_[0] << 8 | pos_[1]);
    pos_ += 2;
    return true;
}

const std::u16string* UnicodeReader::NextLine()
{
    line_.clear();
    char16_t unit;
    while (ReadUnit(unit) && unit != 0) {
        // Each ending character closes a line by itself, so CR LF yields the line and then an
        // empty one.
        if (endsLine(unit))
            return &line_;
        line_.push_back(unit);
    }
    // A NUL or the end closes the line; with nothing in it, reading ends.
    if (line_.empty())
        pos_ = end_;
    return line_.empty() ? nullptr : &line_;
}

const std::u16string* MultibyteReader::NextLine()
{
    const uint8_t* start = pos_;
    while (pos_ != end_ && *pos_ != 0 && *pos_ != '\n' && *pos_ != '\r')
        ++pos_;
    const std::string_view bytes(reinterpret_cast<const char*>(start), static_cast<size_t>(pos_ - start));
    // Tells an empty line, which is returned, from a NUL or the end of input with nothing before
    // it, which stops reading.
    const bool lineEnd = pos_ != end_ && *pos_ != 0;
    if (!lineEnd && bytes.empty()) {
        pos_ = end_;
        return nullptr;
    }
    // Steps over the ending byte before decoding, so the position has already moved on when the
    // conversion throws.
    if (pos_ != end_)
        ++pos_;
    if (!decoder_.decode(bytes, line_))
        throw LexivorError(LexivorError::kConversionFailed);
    return &line_;
}

std::unique_ptr<DictionaryReader> MakeDictionaryReader(const uint8_t* begin, const uint8_t* end, bool skipMark)
{
    // Guards the two-byte look-ahead on shorter input. With skipMark unset, the mark reaches the
    // first line as U+FEFF in either byte order.
    const bool marked = end - begin >= 2;
    if (marked && begin[0] == 0xFF && begin[1] == 0xFE)
        return std::make_unique<UnicodeReader>(begin + (skipMark ? 2 : 0), end);
    if (marked && begin[0] == 0xFE && begin[1] == 0xFF)
        return std::make_unique<ByteSwapUnicodeReader>(begin + (skipMark ? 2 : 0), end);
    return std::make_unique<MultibyteReader>(begin, end);
}

}
