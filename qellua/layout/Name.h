// name_t: a name as one pointer to a NUL-terminated string; run-time texts are interned process-wide.
#pragma once

#include <string_view>

namespace morvane {
namespace version_1 {

class name_t {
public:
    // The shared empty name.
    name_t();
    // A name for a string literal: the pointer is kept as it is, nothing is interned.
    template <std::size_t N>
    constexpr name_t(const char (&literal)[N]) : text_(literal) {}

    // The name for run-time text: equal texts give the same pointer; null or empty text gives the empty name.
    static name_t intern(const char* text);
    static name_t intern(std::string_view text);

    const char* c_str() const { return text_; }
    bool empty() const { return *text_ == '\0'; }

    friend bool operator==(name_t a, name_t b);
    friend bool operator!=(name_t a, name_t b) { return !(a == b); }
    friend bool operator<(name_t a, name_t b);

private:
    struct Stored {};
    name_t(Stored, const char* stored) : text_(stored) {}

    const char* text_;
};

// Byte-wise comparison, bytes taken as signed 8-bit values: the difference of the first differing bytes.
int name_compare(const char* a, const char* b);
int name_compare(std::string_view a, std::string_view b);

} // namespace version_1

using version_1::name_t;

} // namespace morvane
