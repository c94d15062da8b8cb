// CaptureWriter: telemetry captures of recorded 3D calls, written from command objects for tests and benchmarks.
#pragma once

#include "quelt3d/commands/Commands.h"
#include "quelt3d/shaders/Assembler.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelt3d::testing {

// A new[] copy of `values`' bytes, to hand to a command's payload (NAMEAssign), which then owns it.
template <class T>
std::uint8_t* payloadCopy(const std::vector<T>& values)
{
    auto* bytes = new std::uint8_t[values.size() * sizeof(T)];
    if (!values.empty())
        std::memcpy(bytes, values.data(), values.size() * sizeof(T));
    return bytes;
}

template <class T>
std::int32_t payloadSize(const std::vector<T>& values)
{
    return static_cast<std::int32_t>(values.size() * sizeof(T));
}

// Vuld byte code of assembly text; a text that does not assemble is the test's own fault and throws.
inline std::vector<std::uint8_t> vuldProgram(std::uint8_t programType, const std::string& text)
{
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const shaders::VuldError error = shaders::Assemble(text.c_str(), programType, bytes, length);
    const std::unique_ptr<std::uint8_t[]> owned(bytes);
    if (!owned)
        throw std::invalid_argument("Vuld text error " + std::to_string(error.code) + " at " +
                                    std::to_string(error.position) + ": " + text);
    return std::vector<std::uint8_t>(owned.get(), owned.get() + length);
}

// A telemetry stream as a runtime sends it: the version object, frames, and one ".3d.call" value per call
// carrying every wire member of the call, filled from the command's fields. Ids are the runtime's; the
// decoder renumbers them consistently.
class CaptureWriter {
public:
    CaptureWriter()
    {
        encoder_.versionObject(3);
        frame(0);
    }

    // Starts a new frame `micros` after the previous one.
    CaptureWriter& frame(std::int32_t micros = 16000)
    {
        telemetry::testing::timeMetric(encoder_, ".enter", micros);
        return *this;
    }

    // Marks the start of a frame as the runtime does, `micros` after the previous one.
    CaptureWriter& frameStart(std::int32_t micros = 16000)
    {
        telemetry::testing::timeMetric(encoder_, ".qvx.frame", micros);
        return *this;
    }

    // Starts a new frame `micros` after the previous one and marks its start as a runtime does.
    CaptureWriter& markedFrame(std::int32_t micros = 16000)
    {
        frame(micros);
        telemetry::testing::timeMetric(encoder_, ".qvx.frame", 0);
        return *this;
    }

    // The player's version, which a run needs before its first 3D call in 3D standby.
    CaptureWriter& playerVersion(std::int32_t version)
    {
        telemetry::testing::valueHead(encoder_, ".qvx.playerversion").integer(version);
        return *this;
    }

    // A text value the runtime reports, such as the settings it records (".tlm.category.enable").
    CaptureWriter& text(const std::string& name, const std::string& value)
    {
        telemetry::testing::valueHead(encoder_, name).string(value);
        return *this;
    }

    // Makes a command of class Call, lets `fill` set its fields and payloads, and writes it.
    template <class Call, class Fill>
    CaptureWriter& call(Fill&& fill)
    {
        Call command;
        fill(command);
        return write(command);
    }

    // Writes `command` as the runtime records its call.
    CaptureWriter& write(const commands::Command3D& command)
    {
        switch (command.getType()) {
#define CAPTURE_WRITER_CASE(Call, Base, Word, Id, Method)                                                      \
    case commands::CommandType::Cmd_##Call:                                                                    \
        write##Call(static_cast<const commands::Cmd_##Call&>(command));                                         \
        break;
            QUELT3D_COMMANDS(CAPTURE_WRITER_CASE)
#undef CAPTURE_WRITER_CASE
        default:
            throw std::invalid_argument("not a recorded call");
        }
        ++calls_;
        return *this;
    }

    std::uint64_t calls() const { return calls_; }
    const std::vector<std::uint8_t>& bytes() const { return encoder_.bytes(); }

    // The stream so far, written to `path`; false when it could not be written whole.
    bool save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes().data()), static_cast<std::streamsize>(bytes().size()));
        return static_cast<bool>(out.flush());
    }

private:
    // Small non-negative numbers go as integers, everything else as doubles, which every rule takes whole.
    static constexpr std::int64_t integerLimit = 1 << 28;

    void value(bool field) { encoder_.boolean(field); }
    void value(float field) { encoder_.number(static_cast<double>(field)); }
    void value(std::int32_t field) { wholeNumber(field); }
    void value(std::uint32_t field) { wholeNumber(field); }
    void value(std::uint64_t field) { wholeNumber(static_cast<std::int64_t>(field)); }

    void wholeNumber(std::int64_t field)
    {
        if (field >= 0 && field < integerLimit)
            encoder_.integer(static_cast<std::int32_t>(field));
        else
            encoder_.number(static_cast<double>(field));
    }

    void payload(const std::uint8_t* bytes, std::int32_t length)
    {
        const std::size_t size = bytes && length > 0 ? static_cast<std::size_t>(length) : 0;
        encoder_.byteArray(std::vector<std::uint8_t>(bytes, bytes + size));
    }

#define CAPTURE_WRITER_MEMBER_NAME(member, ...) #member,
#define CAPTURE_WRITER_NO_FIELD(...)
#define CAPTURE_WRITER_PAYLOAD_LENGTH(name, length) [[maybe_unused]] const std::int32_t name##Length = command.length;
#define CAPTURE_WRITER_VALUE(member, field, rule) value(command.field);
#define CAPTURE_WRITER_BYTES(member, field) payload(command.field, field##Length);
#define CAPTURE_WRITER_DEFINE(Call, Base, Word, Id, Method)                                                    \
    void write##Call(const commands::Cmd_##Call& command)                                                       \
    {                                                                                                           \
        QUELT3D_FIELDS_##Call(CAPTURE_WRITER_NO_FIELD, CAPTURE_WRITER_PAYLOAD_LENGTH)                           \
        telemetry::testing::valueHead(encoder_, ".3d.call")                                                     \
            .object(#Call, {QUELT3D_WIRE_##Call(CAPTURE_WRITER_MEMBER_NAME, CAPTURE_WRITER_MEMBER_NAME)});      \
        QUELT3D_WIRE_##Call(CAPTURE_WRITER_VALUE, CAPTURE_WRITER_BYTES)                                         \
    }
    QUELT3D_COMMANDS(CAPTURE_WRITER_DEFINE)
#undef CAPTURE_WRITER_DEFINE
#undef CAPTURE_WRITER_BYTES
#undef CAPTURE_WRITER_VALUE
#undef CAPTURE_WRITER_PAYLOAD_LENGTH
#undef CAPTURE_WRITER_NO_FIELD
#undef CAPTURE_WRITER_MEMBER_NAME

    telemetry::testing::NoltStreamEncoder encoder_;
    std::uint64_t calls_ = 0;
};

}
