// The enumerations of command fields, with the names the text form prints.
#pragma once

#include <cstdint>

namespace quelt3d::commands {

struct EnumEntry {
    const char* name;
    std::int64_t value;
};

// The entries of one enumeration in their documented order.
struct Enumeration {
    const EnumEntry* entries;
    int count;

    // The name of the first entry with this value, or "?".
    const char* nameOf(std::int64_t value) const;
};

extern const Enumeration clearMaskFlags;
extern const Enumeration textureFormats;
extern const Enumeration sourceCompressedFormats;
extern const Enumeration compareModes;
extern const Enumeration triangleFaces;
extern const Enumeration programTypes;
extern const Enumeration stencilActions;
extern const Enumeration vertexBufferFormats;
extern const Enumeration renderModes;
extern const Enumeration samplerWraps;
extern const Enumeration samplerFilters;
extern const Enumeration samplerMipFilters;

}
