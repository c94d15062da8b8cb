// The installed conversions, comparison and default code-page selector.
#include "app/lexivor/LexivorSettings.h"

#include "app/lexivor/DefaultConversions.h"

using namespace rostek_private;

namespace {

// One function-local object holds the current conversions, comparison and code-page selector, and
// the accessors all go through it. It starts with the defaults, and the setters put a default in
// place of a null function, so only the selector can be null.
constexpr LexivorConversions kDefaults{DefaultToUtf16Size, DefaultToUtf16, DefaultFromUtf16Size, DefaultFromUtf16};

struct Installed {
    LexivorConversions conversions = kDefaults;
    LexivorCompareFunction compare = DefaultCompare;
    const int* codePage = nullptr;
};

Installed& installed()
{
    // Built on the first call, so the settings are ready even for code that runs during static
    // initialization.
    static Installed settings;
    return settings;
}

template <class Function>
Function OrDefault(Function function, Function fallback)
{
    return function ? function : fallback;
}

}

void LexivorSettings::SetConversions(const LexivorConversions& conversions)
{
    // Passing only toUtf16 installs that one and resets the other three to their defaults,
    // whatever was installed before.
    installed().conversions = {OrDefault(conversions.toUtf16Size, kDefaults.toUtf16Size),
                               OrDefault(conversions.toUtf16, kDefaults.toUtf16),
                               OrDefault(conversions.fromUtf16Size, kDefaults.fromUtf16Size),
                               OrDefault(conversions.fromUtf16, kDefaults.fromUtf16)};
}

const LexivorConversions& LexivorSettings::Conversions() { return installed().conversions; }

bool LexivorSettings::ConversionsAreDefault()
{
    const LexivorConversions& current = installed().conversions;
    return current.toUtf16Size == kDefaults.toUtf16Size && current.toUtf16 == kDefaults.toUtf16 &&
           current.fromUtf16Size == kDefaults.fromUtf16Size && current.fromUtf16 == kDefaults.fromUtf16;
}

void LexivorSettings::SetCompare(LexivorCompareFunction compare)
{
    installed().compare = OrDefault(compare, DefaultCompare);
}

LexivorCompareFunction LexivorSettings::Compare() { return installed().compare; }

// Stores the pointer, not the number: the integer must outlive its use, and later changes to it
// take effect.
void LexivorSettings::SetDefaultCodePage(const int* selector) { installed().codePage = selector; }

const int* LexivorSettings::DefaultCodePage() { return installed().codePage; }
