// The separators of the user's locale, read on first use.
#include "app/host/NumberSeparators.h"

#include "platform/localeinfo/NumberSeparators.h"

namespace pelisca {

namespace {

const platform::NumberSeparators& separators()
{
    static const platform::NumberSeparators read = platform::userNumberSeparators();
    return read;
}

}

const char* GetThousandSeparator()
{
    return separators().thousands.c_str();
}

const char* GetDecimalSeparator()
{
    return separators().decimal.c_str();
}

}
