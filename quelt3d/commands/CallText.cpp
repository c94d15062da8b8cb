// The call text of a command.
#include "quelt3d/commands/CallText.h"

namespace quelt3d::commands {

// Streams one call piece by piece straight to the output: the constructor writes the receiver, the
// first argument writes the method name and parenthesis, and closing ends the list. The method
// must therefore be named before the first argument or close; two flags record how far the text
// has got.
CallText::CallText(std::ostream& out, bool detailed, const char* receiver, NoReceiverId)
    : out_(out), detailed_(detailed)
{
    out_ << receiver << '.';
}

CallText::CallText(std::ostream& out, bool detailed, const char* receiver, std::uint64_t receiverId)
    : out_(out), detailed_(detailed)
{
    out_ << receiver << '(' << receiverId << ").";
}

void CallText::open()
{
    out_ << method_ << '(';
    opened_ = true;
}

std::ostream& CallText::writeLabel(const char* label)
{
    if (opened_)
        out_ << ", ";
    else
        open();
    if (detailed_)
        out_ << label << ':';
    return out_;
}

void CallText::argument(const char* label, ClearMask mask)
{
    writeLabel(label);
    std::uint32_t remaining = mask.value;
    const char* separator = "";
    // ALL comes first in the table, so mask 7 prints "ALL" and leaves no bits for the others; mask
    // 3 prints "COLOR | DEPTH".
    for (int i = 0; i < clearMaskFlags.count; ++i) {
        const auto bits = static_cast<std::uint32_t>(clearMaskFlags.entries[i].value);
        if ((remaining & bits) == bits) {
            out_ << separator << clearMaskFlags.entries[i].name;
            separator = " | ";
            remaining &= ~bits;
        }
    }
}

void CallText::argument(const char* label, UploadFormat format)
{
    writeLabel(label) << textureFormats.nameOf(format.format);
    if (format.compressedFormat != -1 && format.compressedFormat != 0)
        out_ << " <" << sourceCompressedFormats.nameOf(format.compressedFormat) << '>';
}

void CallText::result(std::uint64_t id)
{
    close();
    out_ << " \u27a4 " << id;
}

void CallText::close()
{
    if (closed_)
        return;
    // A call without arguments still needs its name and opening parenthesis.
    if (!opened_)
        open();
    out_ << ')';
    closed_ = true;
}

}
