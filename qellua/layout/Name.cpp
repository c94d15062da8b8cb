// name_t: a name as one pointer to a NUL-terminated string; run-time texts are interned process-wide.
#include "qellua/layout/Name.h"

#include "qellua/layout/InternTable.h"

#include <algorithm>
#include <cstring>

namespace morvane::version_1 {
namespace {

constexpr char kEmpty[] = "";

} // namespace

name_t::name_t() : text_(kEmpty) {}

name_t name_t::intern(const char* text)
{
    if (text == nullptr)
        return name_t();
    return intern(std::string_view(text));
}

name_t name_t::intern(std::string_view text)
{
    // A name ends at its first NUL, so equal names share one copy.
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return name_t();
    return name_t(Stored{}, InternTable::Instance().Intern(text));
}

bool operator==(name_t a, name_t b)
{
    return a.text_ == b.text_ || std::strcmp(a.text_, b.text_) == 0;
}

bool operator<(name_t a, name_t b)
{
    return a.text_ != b.text_ && name_compare(a.text_, b.text_) < 0;
}

int name_compare(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

int name_compare(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -static_cast<signed char>(b[common]) : static_cast<signed char>(a[common]);
}

} // namespace morvane::version_1
