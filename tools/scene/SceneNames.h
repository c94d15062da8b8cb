// Names of the scene scripts: Direct3D 9 states, formats and values without their prefixes, or plain numbers.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <string>

namespace scene {

// What values a state takes by name.
enum class ValueKind { Number, Bool, Compare, Blend, StencilOp, Cull, Fill, Shade, BlendOp, Address, Filter, Float };

bool renderStateByName(const std::string& name, DWORD& state, ValueKind& kind);
bool samplerStateByName(const std::string& name, DWORD& state, ValueKind& kind);
// A value of the kind by name, or a number (decimal or 0x hex; Float: a decimal float stored as its bits).
bool valueByName(ValueKind kind, const std::string& name, DWORD& value);
bool formatByName(const std::string& name, D3DFORMAT& format);
bool declTypeByName(const std::string& name, BYTE& type);
// TARGET, ZBUFFER and STENCIL joined by '|', or a number.
bool clearFlagsByName(const std::string& name, DWORD& flags);

bool parseNumber(const std::string& text, DWORD& value);
bool parseSigned(const std::string& text, std::int32_t& value);
bool parseFloat(const std::string& text, float& value);

}
