// Both sides are UTF-16 code units: copied as they are.
#include "toolkit/qelcore/utility/QtText.h"

namespace qelcore::utility {

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}
