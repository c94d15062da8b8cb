// Shader assembly assembled into tokens by MojoShader, for the tests.
#include "platform/d3d9/shader/tests/Assembler.h"

#include <mojoshader.h>

#include <cstring>

namespace d3d9sw::testing {

// Runs the source through MojoShader and copies the result into a vector, so the caller never
// holds the library's memory. On errors the vector stays empty and the messages are appended to
// the caller's string, if it gave one.
std::vector<std::uint32_t> assemble(const std::string& source, std::string* errors)
{
    const MOJOSHADER_parseData* data =
        MOJOSHADER_assemble("test", source.c_str(), unsigned(source.size()), nullptr, 0, nullptr, 0, nullptr, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::uint32_t> tokens;
    if (data->error_count == 0 && data->output) {
        // MojoShader reports the length in bytes, so it is divided by four to count tokens.
        tokens.resize(std::size_t(data->output_len) / sizeof(std::uint32_t));
        std::memcpy(tokens.data(), data->output, tokens.size() * sizeof(std::uint32_t));
    } else if (errors) {
        for (int i = 0; i < data->error_count; ++i)
            *errors += "line " + std::to_string(data->errors[i].error_position) + ": " + data->errors[i].error + "\n";
    }
    MOJOSHADER_freeParseData(data);
    return tokens;
}

}
