// Character-set decoding through iconv.
#include "platform/codepage/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace platform {

namespace {

constexpr const char* hostUtf16 = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? "UTF-16BE" : "UTF-16LE";
const auto noHandle = reinterpret_cast<iconv_t>(-1);

}

CodePageDecoder::CodePageDecoder(std::string codeset) : codeset_(std::move(codeset)) {}

CodePageDecoder::~CodePageDecoder()
{
    if (handle_)
        iconv_close(static_cast<iconv_t>(handle_));
}

bool CodePageDecoder::open()
{
    if (handle_ || failedToOpen_)
        return handle_ != nullptr;
    const iconv_t handle = iconv_open(hostUtf16, codeset_.empty() ? nl_langinfo(CODESET) : codeset_.c_str());
    failedToOpen_ = handle == noHandle;
    handle_ = failedToOpen_ ? nullptr : handle;
    return handle_ != nullptr;
}

bool CodePageDecoder::decode(std::string_view bytes, std::u16string& out)
{
    out.clear();
    if (bytes.empty())
        return true;
    if (!open())
        return false;
    const auto handle = static_cast<iconv_t>(handle_);
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t written = 0;
    out.resize(bytes.size() + 8);
    // Converts the input, then closes the shift state; a full output doubles and goes on.
    for (bool flushed = false; !flushed;) {
        char* next = reinterpret_cast<char*>(out.data() + written);
        size_t outLeft = (out.size() - written) * sizeof(char16_t);
        const bool converting = inLeft != 0;
        const size_t result = converting ? iconv(handle, &in, &inLeft, &next, &outLeft)
                                         : iconv(handle, nullptr, nullptr, &next, &outLeft);
        written = out.size() - outLeft / sizeof(char16_t);
        if (result == static_cast<size_t>(-1)) {
            if (errno != E2BIG)
                return false;
            out.resize(out.size() * 2);
            continue;
        }
        flushed = !converting;
    }
    out.resize(written);
    return true;
}

}
