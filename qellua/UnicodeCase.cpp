// Full Unicode case mapping over ICU, in the root locale.
#include "qellua/UnicodeCase.h"

#include <unicode/ustring.h>

namespace qellua {

namespace {

using Mapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string Map(std::u16string_view text, Mapping mapping)
{
    // Case mapping grows a text at most threefold; a second pass takes the exact size should that not hold.
    std::u16string result(text.size() * 3, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = mapping(result.data(), static_cast<int32_t>(result.size()), text.data(),
                             static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = mapping(result.data(), length, text.data(), static_cast<int32_t>(text.size()), "", &status);
    }
    if (U_FAILURE(status))
        return std::u16string(text);
    result.resize(static_cast<size_t>(length));
    return result;
}

}

std::u16string FullUpperCase(std::u16string_view text)
{
    return Map(text, u_strToUpper);
}

std::u16string FullLowerCase(std::u16string_view text)
{
    return Map(text, u_strToLower);
}

}
