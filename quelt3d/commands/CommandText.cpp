// The text form of every command, from the command table.
#include "quelt3d/commands/CallText.h"
#include "quelt3d/commands/Commands.h"

namespace quelt3d::commands {

// The label is the field's own name turned into a string, so renaming a field in the table also
// changes the printed text.
#define QUELT3D_TEXT_plain(field) call.argument(#field, field);
#define QUELT3D_TEXT_clearMask(field) call.argument(#field, ClearMask{field});
// The value is paired with its name table here; the formats below differ only in the table they
// choose.
#define QUELT3D_TEXT_triangleFace(field) call.argument(#field, EnumValue{triangleFaces, field});
#define QUELT3D_TEXT_compareMode(field) call.argument(#field, EnumValue{compareModes, field});
#define QUELT3D_TEXT_programType(field) call.argument(#field, EnumValue{programTypes, field});
#define QUELT3D_TEXT_samplerWrap(field) call.argument(#field, EnumValue{samplerWraps, field});
#define QUELT3D_TEXT_samplerFilter(field) call.argument(#field, EnumValue{samplerFilters, field});
#define QUELT3D_TEXT_samplerMipFilter(field) call.argument(#field, EnumValue{samplerMipFilters, field});
#define QUELT3D_TEXT_stencilAction(field) call.argument(#field, EnumValue{stencilActions, field});
#define QUELT3D_TEXT_vertexBufferFormat(field) call.argument(#field, EnumValue{vertexBufferFormats, field});
#define QUELT3D_TEXT_renderMode(field) call.argument(#field, EnumValue{renderModes, field});
// Takes srccompressedformat from the command itself, so it compiles only in calls that declare
// that field.
#define QUELT3D_TEXT_uploadFormat(field) call.argument(#field, UploadFormat{field, srccompressedformat});
#define QUELT3D_TEXT_result(field) call.result(field);
// Rendering to no texture is rendering to the back buffer.
#define QUELT3D_TEXT_renderTarget(field)                                                                        \
    if (field == 0) {                                                                                           \
        call.method("setRenderToBackBuffer");                                                                   \
        return call.close();                                                                                    \
    }                                                                                                           \
    call.argument(#field, field);

// Pastes the format onto the prefix to choose one of the macros above. A new format needs a macro
// of that name.
#define QUELT3D_TEXT_ARGUMENT(field, format) QUELT3D_TEXT_##format(field)

// Base is unused but must be accepted, as the table passes five values. For
// Context3D_createIndexBuffer the body becomes method("createIndexBuffer"), argument("numIndices",
// numIndices), result(resultId), close(). With an empty text list only method and close remain.
#define QUELT3D_DEFINE_DUMP(Call, Base, Word, Id, Method)                                                       \
    void Cmd_##Call::dump(std::ostream& out, bool detailed) const                                               \
    {                                                                                                           \
        CallText call(out, detailed, Word, Id);                                                                 \
        call.method(Method);                                                                                    \
        QUELT3D_TEXT_##Call(QUELT3D_TEXT_ARGUMENT) call.close();                                                \
    }

// Defines dump for each call in the table, so a new entry needs no code here unless it uses a new
// format.
QUELT3D_COMMANDS(QUELT3D_DEFINE_DUMP)

std::ostream& operator<<(std::ostream& out, const Command3D& command)
{
    // Streaming gives the short form; for the detailed one, call dump directly with true.
    command.dump(out, false);
    return out;
}

}
