// Writes one call in the syntax of the interface: receiver, method, labelled or bare arguments.
#pragma once

#include "quelt3d/commands/CommandEnums.h"

#include <cstdint>
#include <ostream>

namespace quelt3d::commands {

// A call on the context or the runtime: no receiver id in the text.
struct NoReceiverId {};
inline constexpr NoReceiverId noId{};

// An enumerated value, written by name.
struct EnumValue {
    const Enumeration& enumeration;
    std::int64_t value;
};

// Clear-mask flags, written as "COLOR | DEPTH".
struct ClearMask {
    std::uint32_t value;
};

// The texture format of an upload with its exact compressed encoding, when recorded.
struct UploadFormat {
    std::int32_t format;
    std::int32_t compressedFormat;
};

class CallText {
public:
    CallText(std::ostream& out, bool detailed, const char* receiver, NoReceiverId);
    CallText(std::ostream& out, bool detailed, const char* receiver, std::uint64_t receiverId);

    void method(const char* name) { method_ = name; }
    void argument(const char* label, std::int32_t value) { writeLabel(label) << value; }
    void argument(const char* label, std::uint32_t value) { writeLabel(label) << value; }
    void argument(const char* label, std::uint64_t value) { writeLabel(label) << value; }
    void argument(const char* label, float value) { writeLabel(label) << value; }
    void argument(const char* label, bool value) { writeLabel(label) << (value ? "true" : "false"); }
    void argument(const char* label, EnumValue value) { writeLabel(label) << value.enumeration.nameOf(value.value); }
    void argument(const char* label, ClearMask mask);
    void argument(const char* label, UploadFormat format);
    // Closes the argument list, then " ➤ " and the id of the object the call created.
    void result(std::uint64_t id);
    void close();

private:
    std::ostream& writeLabel(const char* label);
    void open();

    std::ostream& out_;
    bool detailed_;
    const char* method_ = "";
    bool opened_ = false;
    bool closed_ = false;
};

}
