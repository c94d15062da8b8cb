// Names of the scene scripts: Direct3D 9 states, formats and values without their prefixes, or plain numbers.
#include "tools/scene/SceneNames.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace scene {

namespace {

// Turns the words of a scene script into Direct3D 9 numbers. Tables pair names with constants, and
// a linear, case-sensitive search runs through the one that fits; a word not found there goes to
// parseNumber, so a state, format or flag without a name here can still be written as a number. A
// state lookup also yields a ValueKind, which valueByName needs to choose the table for the
// state's value, so the state has to be resolved first. Nothing is kept between calls: results
// leave through the return value and the output arguments.
struct Named {
    const char* name;
    DWORD value;
};

// The kind travels with the state so that valueByName can later search the right table for the
// value written after it.
struct NamedState {
    const char* name;
    DWORD state;
    ValueKind kind;
};

constexpr NamedState kRenderStates[] = {
    {"ZENABLE", D3DRS_ZENABLE, ValueKind::Bool},
    {"FILLMODE", D3DRS_FILLMODE, ValueKind::Fill},
    {"SHADEMODE", D3DRS_SHADEMODE, ValueKind::Shade},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, ValueKind::Bool},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, ValueKind::Bool},
    {"SRCBLEND", D3DRS_SRCBLEND, ValueKind::Blend},
    {"DESTBLEND", D3DRS_DESTBLEND, ValueKind::Blend},
    {"CULLMODE", D3DRS_CULLMODE, ValueKind::Cull},
    {"ZFUNC", D3DRS_ZFUNC, ValueKind::Compare},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, ValueKind::Bool},
    {"STENCILENABLE", D3DRS_STENCILENABLE, ValueKind::Bool},
    {"STENCILFAIL", D3DRS_STENCILFAIL, ValueKind::StencilOp},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL, ValueKind::StencilOp},
    {"STENCILPASS", D3DRS_STENCILPASS, ValueKind::StencilOp},
    {"STENCILFUNC", D3DRS_STENCILFUNC, ValueKind::Compare},
    {"STENCILREF", D3DRS_STENCILREF, ValueKind::Number},
    {"STENCILMASK", D3DRS_STENCILMASK, ValueKind::Number},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, ValueKind::Number},
    {"CLIPPING", D3DRS_CLIPPING, ValueKind::Bool},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, ValueKind::Number},
    {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE, ValueKind::Bool},
    {"TWOSIDEDSTENCILMODE", D3DRS_TWOSIDEDSTENCILMODE, ValueKind::Bool},
    {"CCW_STENCILFAIL", D3DRS_CCW_STENCILFAIL, ValueKind::StencilOp},
    {"CCW_STENCILZFAIL", D3DRS_CCW_STENCILZFAIL, ValueKind::StencilOp},
    {"CCW_STENCILPASS", D3DRS_CCW_STENCILPASS, ValueKind::StencilOp},
    {"CCW_STENCILFUNC", D3DRS_CCW_STENCILFUNC, ValueKind::Compare},
    {"BLENDOPALPHA", D3DRS_BLENDOPALPHA, ValueKind::BlendOp},
};

// MIPMAPLODBIAS is the one state with a Float value: its text is read as a float and passed on as
// raw bits, where the others take a name or an integer.
constexpr NamedState kSamplerStates[] = {
    {"ADDRESSU", D3DSAMP_ADDRESSU, ValueKind::Address},
    {"ADDRESSV", D3DSAMP_ADDRESSV, ValueKind::Address},
    {"ADDRESSW", D3DSAMP_ADDRESSW, ValueKind::Address},
    {"BORDERCOLOR", D3DSAMP_BORDERCOLOR, ValueKind::Number},
    {"MAGFILTER", D3DSAMP_MAGFILTER, ValueKind::Filter},
    {"MINFILTER", D3DSAMP_MINFILTER, ValueKind::Filter},
    {"MIPFILTER", D3DSAMP_MIPFILTER, ValueKind::Filter},
    {"MIPMAPLODBIAS", D3DSAMP_MIPMAPLODBIAS, ValueKind::Float},
    {"MAXMIPLEVEL", D3DSAMP_MAXMIPLEVEL, ValueKind::Number},
    {"MAXANISOTROPY", D3DSAMP_MAXANISOTROPY, ValueKind::Number},
    {"SRGBTEXTURE", D3DSAMP_SRGBTEXTURE, ValueKind::Bool},
};

constexpr Named kBools[] = {{"FALSE", 0}, {"TRUE", 1}};
constexpr Named kCompares[] = {{"NEVER", D3DCMP_NEVER},     {"LESS", D3DCMP_LESS},
                               {"EQUAL", D3DCMP_EQUAL},     {"LESSEQUAL", D3DCMP_LESSEQUAL},
                               {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
                               {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS}};
constexpr Named kBlends[] = {{"ZERO", D3DBLEND_ZERO},           {"ONE", D3DBLEND_ONE},
                             {"SRCCOLOR", D3DBLEND_SRCCOLOR},   {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                             {"SRCALPHA", D3DBLEND_SRCALPHA},   {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                             {"DESTALPHA", D3DBLEND_DESTALPHA}, {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                             {"DESTCOLOR", D3DBLEND_DESTCOLOR}, {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR}};
// Each kind has its own table because the same word means different numbers: ZERO is 2 as a
// stencil operation but 1 as a blend factor.
constexpr Named kStencilOps[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                                 {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                                 {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                                 {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
constexpr Named kCulls[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
constexpr Named kFills[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
constexpr Named kShades[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}};
// Only ADD has a name; another operation is written as its number, such as 2 for
// D3DBLENDOP_SUBTRACT.
constexpr Named kBlendOps[] = {{"ADD", D3DBLENDOP_ADD}};
constexpr Named kAddresses[] = {{"WRAP", D3DTADDRESS_WRAP},
                                {"MIRROR", D3DTADDRESS_MIRROR},
                                {"CLAMP", D3DTADDRESS_CLAMP},
                                {"BORDER", D3DTADDRESS_BORDER},
                                {"MIRRORONCE", 5}};
constexpr Named kFilters[] = {{"NONE", D3DTEXF_NONE}, {"POINT", D3DTEXF_POINT}, {"LINEAR", D3DTEXF_LINEAR},
                              {"ANISOTROPIC", D3DTEXF_ANISOTROPIC}};
// A format missing here can be given by number, for example 22 for D3DFMT_X8R8G8B8.
constexpr Named kFormats[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8}, {"R5G6B5", D3DFMT_R5G6B5},
    {"A4R4G4B4", D3DFMT_A4R4G4B4}, {"D24S8", D3DFMT_D24S8},
    {"G16R16F", D3DFMT_G16R16F},   {"A16B16G16R16F", D3DFMT_A16B16G16R16F},
    {"R32F", D3DFMT_R32F},         {"G32R32F", D3DFMT_G32R32F},
    {"A32B32G32R32F", D3DFMT_A32B32G32R32F}, {"DXT1", D3DFMT_DXT1},
    {"DXT5", D3DFMT_DXT5}};
constexpr Named kDeclTypes[] = {{"FLOAT1", D3DDECLTYPE_FLOAT1},       {"FLOAT2", D3DDECLTYPE_FLOAT2},
                                {"FLOAT3", D3DDECLTYPE_FLOAT3},       {"FLOAT4", D3DDECLTYPE_FLOAT4},
                                {"D3DCOLOR", D3DDECLTYPE_D3DCOLOR},   {"UBYTE4", D3DDECLTYPE_UBYTE4},
                                {"UBYTE4N", D3DDECLTYPE_UBYTE4N},     {"FLOAT16_2", D3DDECLTYPE_FLOAT16_2},
                                {"FLOAT16_4", D3DDECLTYPE_FLOAT16_4}};
// These are separate bits (1, 2 and 4), so clearFlagsByName can combine them with OR.
constexpr Named kClearFlags[] = {{"TARGET", D3DCLEAR_TARGET}, {"ZBUFFER", D3DCLEAR_ZBUFFER},
                                 {"STENCIL", D3DCLEAR_STENCIL}};

// The array length is deduced, so the tables need no end marker. A number is not compared with the
// table: 7 is accepted even where only FALSE and TRUE have names. On failure value stays as it
// was.
template <std::size_t n>
bool lookUp(const Named (&table)[n], const std::string& name, DWORD& value)
{
    for (const Named& entry : table)
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    return parseNumber(name, value);
}

template <std::size_t n>
bool lookUpState(const NamedState (&table)[n], const std::string& name, DWORD& state, ValueKind& kind)
{
    for (const NamedState& entry : table)
        if (name == entry.name) {
            state = entry.state;
            kind = entry.kind;
            return true;
        }
    // A state given by number carries no kind, so its value must be a number too: 7 is ZENABLE,
    // but only the name ZENABLE lets the value be written as TRUE. The kind is set even when the
    // parse then fails.
    kind = ValueKind::Number;
    return parseNumber(name, state);
}

}

bool parseNumber(const std::string& text, DWORD& value)
{
    // strtoull accepts a sign and negates modulo 2^64, so -18446744073709551615 would come out as
    // 1; signs are therefore refused before the call.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // Overflow is reported through errno, which strtoull never clears itself; a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: 10 is ten, 0x10 is 16 and 010 is octal 8.
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // Without any digits end stays at the start of the text, which is not empty, so the same test
    // catches both "abc" and trailing characters as in "12x". The last test keeps the conversion
    // to 32 bits from cutting off high bits.
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFULL)
        return false;
    value = DWORD(parsed);
    return true;
}

bool parseSigned(const std::string& text, std::int32_t& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Base is fixed at 10, unlike in parseNumber: 010 is ten, and 0x10 fails because parsing stops
    // at the x. A sign is allowed here.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = std::int32_t(parsed);
    return true;
}

bool parseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    // The classic locale keeps the decimal point a dot, whatever global locale the program has
    // set.
    in.imbue(std::locale::classic());
    in >> value;
    // The order matters: reading "1.5" already reaches the end of the stream, and peek on such a
    // stream sets the fail bit, so fail has to be asked first. The peek refuses leftovers as in
    // "1.5;", by which time value has already been overwritten.
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

bool renderStateByName(const std::string& name, DWORD& state, ValueKind& kind)
{
    return lookUpState(kRenderStates, name, state, kind);
}

bool samplerStateByName(const std::string& name, DWORD& state, ValueKind& kind)
{
    return lookUpState(kSamplerStates, name, state, kind);
}

bool valueByName(ValueKind kind, const std::string& name, DWORD& value)
{
    switch (kind) {
    case ValueKind::Bool: return lookUp(kBools, name, value);
    case ValueKind::Compare: return lookUp(kCompares, name, value);
    case ValueKind::Blend: return lookUp(kBlends, name, value);
    case ValueKind::StencilOp: return lookUp(kStencilOps, name, value);
    case ValueKind::Cull: return lookUp(kCulls, name, value);
    case ValueKind::Fill: return lookUp(kFills, name, value);
    case ValueKind::Shade: return lookUp(kShades, name, value);
    case ValueKind::BlendOp: return lookUp(kBlendOps, name, value);
    case ValueKind::Address: return lookUp(kAddresses, name, value);
    case ValueKind::Filter: return lookUp(kFilters, name, value);
    case ValueKind::Float: {
        float number;
        if (!parseFloat(name, number))
            return false;
        // Direct3D 9 takes float states as a DWORD with the same bits, so 1.0 becomes 0x3F800000;
        // a plain conversion would give 1.
        std::memcpy(&value, &number, sizeof value);
        return true;
    }
    // Number is the only kind left for this branch, as every other one has its own case.
    default: return parseNumber(name, value);
    }
}

bool formatByName(const std::string& name, D3DFORMAT& format)
{
    // Searching into a local leaves the caller's format untouched when the name is unknown.
    DWORD value;
    if (!lookUp(kFormats, name, value))
        return false;
    format = D3DFORMAT(value);
    return true;
}

bool declTypeByName(const std::string& name, BYTE& type)
{
    DWORD value;
    // A number may exceed a byte; without this check 0x102 would be cut to 2, which is FLOAT3.
    if (!lookUp(kDeclTypes, name, value) || value > 0xFF)
        return false;
    type = BYTE(value);
    return true;
}

bool clearFlagsByName(const std::string& name, DWORD& flags)
{
    flags = 0;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last piece is still examined: "TARGET|" and an empty
    // name both reach lookUp with an empty word and fail.
    while (start <= name.size()) {
        // Without a further bar the piece runs to the end. For "TARGET|ZBUFFER" the pieces are 0
        // to 6 and 7 to 14, giving 1 | 2 = 3; start then becomes 15 and the loop ends.
        const std::size_t bar = std::min(name.find('|', start), name.size());
        DWORD part;
        if (!lookUp(kClearFlags, name.substr(start, bar - start), part))
            return false;
        flags |= part;
        start = bar + 1;
    }
    return true;
}

}
