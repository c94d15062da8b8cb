// Character-set conversions through iconv.
#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace platform {

namespace {

// Decoder and encoder share one loop, convert, which runs over an iconv descriptor that handle()
// opens at the first non-empty call and keeps until destruction. The caller's string is cleared
// first, then grown by convert and trimmed to what was written. The descriptor carries state, so
// two threads must not use one object at the same time. Naming the byte order here keeps iconv
// from putting a byte-order mark before the text.
constexpr const char* hostUtf16 = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? "UTF-16BE" : "UTF-16LE";
const auto noHandle = reinterpret_cast<iconv_t>(-1);

enum class Converted { done, full, failed };

// Converts the input, then closes the shift state; a full output doubles, up to `limit` elements, and goes on.
// Only whole characters are written.
template <class Out>
Converted convert(iconv_t handle, std::string_view input, Out& out, std::size_t limit)
{
    using Unit = typename Out::value_type;
    // Back to the initial shift state: an earlier call that failed or ran full may have left the
    // descriptor in the middle of a sequence.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t written = 0;
    out.resize(std::min(limit, input.size() + 8));
    for (bool flushed = false; !flushed;) {
        // Worked out anew on each pass, because resize may have moved the storage.
        char* next = reinterpret_cast<char*>(out.data() + written);
        size_t outLeft = (out.size() - written) * sizeof(Unit);
        const bool converting = inLeft != 0;
        const size_t result = converting ? iconv(handle, &in, &inLeft, &next, &outLeft)
                                         : iconv(handle, nullptr, nullptr, &next, &outLeft);
        written = out.size() - outLeft / sizeof(Unit);
        if (result == static_cast<size_t>(-1)) {
            // Invalid input and input that ends inside a character both leave here. The output
            // keeps its working size, so it holds nothing usable after a failure.
            if (errno != E2BIG)
                return Converted::failed;
            if (out.size() == limit) {
                out.resize(written);
                return Converted::full;
            }
            // Comparing with half the limit keeps the doubling from overflowing or passing it:
            // with a limit of 10, size 6 goes to 10, not 12.
            out.resize(out.size() > limit / 2 ? limit : out.size() * 2);
            continue;
        }
        // A pass without input must succeed to end the loop, so a closing sequence that did not
        // fit is tried again after growth.
        flushed = !converting;
    }
    out.resize(written);
    return Converted::done;
}

}

CodePageConversion::CodePageConversion(std::string codeset, bool toUtf16)
    : codeset_(std::move(codeset)), toUtf16_(toUtf16)
{
}

CodePageConversion::~CodePageConversion()
{
    if (handle_)
        iconv_close(static_cast<iconv_t>(handle_));
}

void* CodePageConversion::handle()
{
    if (handle_ || failedToOpen_)
        return handle_;
    // The locale is read when the descriptor is opened, not at construction; a later setlocale
    // does not affect an object already in use.
    const char* set = codeset_.empty() ? nl_langinfo(CODESET) : codeset_.c_str();
    const iconv_t handle = toUtf16_ ? iconv_open(hostUtf16, set) : iconv_open(set, hostUtf16);
    failedToOpen_ = handle == noHandle;
    handle_ = failedToOpen_ ? nullptr : handle;
    return handle_;
}

bool CodePageDecoder::decode(std::string_view bytes, std::u16string& out)
{
    out.clear();
    if (bytes.empty())
        return true;
    void* const converter = handle();
    return converter && convert(static_cast<iconv_t>(converter), bytes, out, out.max_size()) == Converted::done;
}

CodePageEncoder::Result CodePageEncoder::encode(std::u16string_view units, std::string& out, std::size_t limit)
{
    out.clear();
    if (units.empty())
        return Result::done;
    void* const converter = handle();
    if (!converter)
        return Result::failed;
    const std::string_view bytes(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
    switch (convert(static_cast<iconv_t>(converter), bytes, out, std::min(limit, out.max_size()))) {
    case Converted::done: return Result::done;
    case Converted::full: return Result::full;
    case Converted::failed: break;
    }
    return Result::failed;
}

}
