// Output streams over a descriptor opened close-on-exec.
#include "platform/fileops/OutputStreamFile.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>

namespace platform {

namespace {

class DescriptorStream final : public std::ostream {
public:
    // Owns the descriptor, which may be -1.
    explicit DescriptorStream(int descriptor)
        : std::ostream(nullptr), buffer_(descriptor, std::ios::out | std::ios::binary)
    {
        // The base is built before buffer_, so it starts with none and gets it here. Setting the
        // buffer clears the stream's error state, so badbit can only be set after it.
        rdbuf(&buffer_);
        if (!buffer_.is_open())
            setstate(std::ios::badbit);
    }

private:
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

}

std::unique_ptr<std::ostream> openOutputStreamFile(const std::filesystem::path& file)
{
    // A failed open passes -1 on, which leaves the buffer closed.
    return std::make_unique<DescriptorStream>(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

}
