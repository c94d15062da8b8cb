// Strings to and from the bytes of a code page, through the installed conversions.
#include "app/lexivor/LexivorString.h"

#include "app/lexivor/LexivorError.h"
#include "app/lexivor/LexivorSettings.h"

#include <algorithm>

namespace {

// Converts strings to and from the bytes of a code page by handing each call to the conversions
// that LexivorSettings holds. A null code page pointer selects the default one, looked up anew in
// each call. Reading asks for a size first and then converts into a buffer of that size, while
// writing fills the caller's buffer directly.
LexivorCodePage Selected(const int* codePage)
{
    return LexivorSettings::CodePageOf(codePage ? codePage : LexivorSettings::DefaultCodePage());
}

// The count has to fit the one byte in front of the text.
constexpr size_t kMaxPrefixedBytes = 255;

}

LexivorString LexivorString::FromCodePage(std::string_view bytes, const int* codePage)
{
    if (bytes.empty())
        return {};
    const LexivorConversions& conversions = LexivorSettings::Conversions();
    const LexivorCodePage selected = Selected(codePage);
    std::u16string units(conversions.toUtf16Size(selected, bytes), u'\0');
    // The string takes the length that the conversion returns, so units sized for but not written
    // do not stay as trailing NULs.
    units.resize(conversions.toUtf16(selected, bytes, units.data(), units.size()));
    return LexivorString(units);
}

size_t LexivorString::CodePageSize(const int* codePage) const
{
    return LexivorSettings::Conversions().fromUtf16Size(Selected(codePage), View());
}

size_t LexivorString::CopyToCodePage(char* out, size_t capacity, ByteForm form, const int* codePage) const
{
    // With no byte at all there is no place for a count or a NUL, and capacity - 1 below would
    // wrap.
    if (capacity == 0)
        throw LexivorError(LexivorError::kBufferTooSmall);
    const bool prefixed = form == ByteForm::LengthPrefixed;
    char* const text = prefixed ? out + 1 : out;
    // One byte is set aside in either form: a capacity of 300 leaves 255 bytes when prefixed and
    // 299 when terminated.
    const size_t room = prefixed ? std::min(capacity - 1, kMaxPrefixedBytes) : capacity - 1;
    // The text is closed, terminated or counted, also when it did not fit.
    const auto close = [&](size_t written) {
        if (prefixed)
            out[0] = static_cast<char>(written);
        else
            text[written] = '\0';
        return written;
    };
    size_t fitted = 0;
    try {
        return close(LexivorSettings::Conversions().fromUtf16(Selected(codePage), View(), text, room, fitted));
    } catch (const LexivorError& error) {
        // Only this error closes the buffer, at the length that the conversion left in `fitted`;
        // the caller gets the exception in any case.
        if (error.Code() == LexivorError::kBufferTooSmall)
            close(fitted);
        throw;
    }
}
