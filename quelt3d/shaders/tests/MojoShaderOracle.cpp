// Direct3D 9 token streams read back by MojoShader.
#include "quelt3d/shaders/tests/MojoShaderOracle.h"

#include <mojoshader.h>

namespace quelt3d::shaders::testing {

// Runs MojoShader's D3D profile over a token stream and copies the assembly text and numbered
// errors it reports into a ParsedStream.
ParsedStream ParseWithMojoShader(const std::vector<std::uint32_t>& tokens)
{
    const MOJOSHADER_parseData* data = MOJOSHADER_parse(MOJOSHADER_PROFILE_D3D, "main",
        reinterpret_cast<const unsigned char*>(tokens.data()), unsigned(tokens.size() * sizeof(std::uint32_t)),
        nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    ParsedStream result;
    result.parsed = data->error_count == 0;
    if (data->output)
        result.text.assign(data->output, std::size_t(data->output_len));
    for (int i = 0; i < data->error_count; ++i)
        result.errors += std::to_string(data->errors[i].error_position) + ": " + data->errors[i].error + "\n";
    // The output and error strings belong to the parse data, so they are copied into the result
    // before this call.
    MOJOSHADER_freeParseData(data);
    return result;
}

}
