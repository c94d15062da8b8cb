// A small file of a fixed length whose room is taken when it is made, so that rewriting it later needs no new blocks:
// a disk that has filled up since cannot keep it from being rewritten.
#pragma once

#include "platform/descriptors/Descriptor.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

class ReservedFile {
public:
    ReservedFile() = default;

    // Makes the file (mode 0600) holding `contents`, its blocks allocated, and claims it as FileClaim.h does until it
    // is let go. What stood under its name, a link too, is removed first, never written through. Empty, with the
    // error, when it cannot be made whole; nothing is then left under its name.
    static ReservedFile create(const std::filesystem::path& file, std::string_view contents, std::error_code& error);

    bool held() const { return descriptor_.get() >= 0; }
    // Writes `contents`, as long as what the file was made with, over its bytes; the file stays the one made, also
    // after it was moved on its file system.
    std::error_code rewrite(std::string_view contents);
    // Gives the file and its claim up; it stays where it is.
    void release() { descriptor_.reset(); }

private:
    ReservedFile(Descriptor descriptor, std::size_t length) : descriptor_(std::move(descriptor)), length_(length) {}

    Descriptor descriptor_;
    std::size_t length_ = 0;
};

}
