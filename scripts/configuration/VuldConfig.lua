-- The shader editor's vocabulary of the Vuld shader language, and the texts of shader and 3D error codes.
local qelTypes = require "qellua.qelcore.qelTypes"
local qelTextEditor = require "qellua.qelTextEditor"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer

local VuldConfig = {}

-- base0 to base(count - 1), then base itself.
local function registers(base, count)
  local names = {}
  for i = 0, count - 1 do
    names[#names + 1] = base .. i
  end
  names[#names + 1] = base
  return table.concat(names, " ")
end

local instructions = "mov add sub mul div rcp min max frc sqt rsq pow log exp nrm sin cos crs dp3 dp4 abs neg sat m33 "
  .. "m44 m34 kil tex sge slt seq sne"
local swizzles = "x y z w r g b a"
local textureParameters = "2d 3d cube mipnone nomip mipnearest miplinear nearest linear repeat wrap clamp rgba dxt1 "
  .. "dxt5 video centroid ignoresampler"

-- Lexer word lists 0 to 5: instructions, input, output and temporary registers, swizzles, texture parameters.
VuldConfig.keywords = {
  vertex = {[0] = instructions, registers("va", 8) .. " " .. registers("vc", 128), "op " .. registers("v", 8),
    registers("vt", 8), swizzles, textureParameters},
  fragment = {[0] = instructions, registers("fs", 8) .. " " .. registers("fc", 28) .. " " .. registers("v", 8), "oc",
    registers("ft", 8), swizzles, textureParameters},
}

-- A style definition; left + right is a new definition with the fields of left, then of right.
local Style = {}

local function style(fields)
  return setmetatable(fields, Style)
end

function Style.__add(left, right)
  local merged = {}
  for key, value in pairs(left) do
    merged[key] = value
  end
  for key, value in pairs(right) do
    merged[key] = value
  end
  return style(merged)
end

local onWindows = qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN

local base = style({
  foreground = UIColors.vuldForeground,
  background = UIColors.vuldBackground,
  fontName = onWindows and "Courier new" or "DejaVu Sans Mono",
  fontSize = onWindows and 10 or 12,
})

VuldConfig.styles = {
  [qelTextEditor.StyleNumber_LINENUMBER] = base + {foreground = UIColors.vuldLineNumberForeground,
    background = UIColors.vuldLineNumberBackground},
  [qelTextEditor.StyleNumber_DEFAULT] = base + {},
  [qelTextEditor.StyleNumber_VULD_DEFAULT] = base + {},
  [qelTextEditor.StyleNumber_VULD_COMMENT] = base + {foreground = UIColors.vuldComment, italic = true},
  [qelTextEditor.StyleNumber_VULD_IDENTIFIER] = base + {foreground = UIColors.vuldInvalid},
  [qelTextEditor.StyleNumber_VULD_OPERATOR] = base + {},
  [qelTextEditor.StyleNumber_VULD_INSTRUCTION] = base + {foreground = UIColors.vuldInstruction, bold = true},
  [qelTextEditor.StyleNumber_VULD_INREGISTER] = base + {},
  [qelTextEditor.StyleNumber_VULD_OUTREGISTER] = base + {foreground = UIColors.vuldOutRegister},
  [qelTextEditor.StyleNumber_VULD_TEMPREGISTER] = base + {},
  [qelTextEditor.StyleNumber_VULD_SWIZZLE] = base + {italic = true},
  [qelTextEditor.StyleNumber_VULD_TEXPARAMETER] = base + {foreground = UIColors.vuldTexParameter},
  [qelTextEditor.StyleNumber_VULD_OFFSET] = base + {},
}

local function text(key)
  return localizer:localString("$$$/tavrel/app/VuldConfig/" .. key)
end

local failures = {
  assembler = text("VuldAssemblerFailure=Vuld assembler failure"),
  validator = text("VuldValidatorFailure=Vuld validator failure"),
  linker = text("VuldLinkerFailure=Vuld linker failure"),
  uploader = text("VuldUploaderFailure=Vuld uploader failure"),
}
local vertexShader = text("VertexShader=vertex program")
local fragmentShader = text("FragmentShader=fragment program")
local combinedForm = "$$$/tavrel/app/VuldConfig/ErrorInTextColonDescription={1} in {2}: {3}."

-- Codes of shader assembly and validation, with the default text.
local shaderErrors = {
  {"default", "an unknown error occurred"},
  {1, "internal error"},
  {2, "invalid opcode"},
  {3, "line too short"},
  {4, "missing token"},
  {5, "unmatched bracket"},
  {6, "extra token"},
  {7, "invalid register name"},
  {8, "missing register number"},
  {9, "unexpected mask character"},
  {10, "unexpected swizzle character"},
  {11, "unexpected indirect addressing"},
  {12, "unknown texture flag"},
  {13, "Level of Detail bias must be in the interval [-8.0, 8.0]"},
  {3615, "program size below minimum length"},
  {3616, "not an Vuld program - wrong magic byte"},
  {3617, "bad Vuld version"},
  {3618, "bad Vuld program type identifier"},
  {3619, "program type must be either fragment or vertex"},
  {3620, "invalid opcode - value out of range"},
  {3621, "invalid opcode - not implemented in this version"},
  {3622, "used an opcode only allowed in fragment programs"},
  {3623, "open condition nesting (close without open)"},
  {3624, "condition nesting too deep"},
  {3625, "bad Vuld source operands - both are constants (this must be precomputed)"},
  {3626, "both operands of an instruction cannot be indirect reads"},
  {3627, "the destination operand must be all zero"},
  {3628, "the destination operand for this instruction must mask w (use .xyz or less)"},
  {3629, "too many tokens"},
  {3630, "fragment program type is not fragment"},
  {3631, "vertex program type is not vertex"},
  {3632, "only varying registers that are written to by the vertex program can be read in the fragment program"},
  {3633, "all four components of a varying register must be written to - partial writes not allowed"},
  {3634, "fragment program output needs to write to all four components"},
  {3635, "vertex program output needs to write to all four components"},
  {3636, "unused operand is not set to zero"},
  {3637, "sampler registers are only allowed in fragment programs"},
  {3638, "sampler registers are only allowed as a second operand"},
  {3639, "indirect addressing is only allowed in vertex programs"},
  {3640, "indirect addressing is only allowed into constant registers"},
  {3641, "Indirect addressing is not allowed for this operand in this instruction"},
  {3642, "indirect source type must be an attribute, constant or temporary register"},
  {3643, "indirect addressing fields must be zero for direct adressing"},
  {3644, "varying registers can only be read in fragment programs"},
  {3645, "attribute registers can only be read in vertex programs"},
  {3646, "output registers are write-only - they cannot be read from"},
  {3647, "temporary registers cannot be read without being written to"},
  {3648, "components of temporary registers cannot be read without being written to"},
  {3649, "sampler registers cannot be written to"},
  {3650, "varying registers can only be written to by vertex programs"},
  {3651, "attribute registers cannot be written to"},
  {3652, "constant registers cannot be written to"},
  {3653, "the destination writemask for this instruction is zero"},
  {3654, "reserve bits should be zero for this instruction"},
  {3655, "unknown register type"},
  {3656, "sampler register index is out of bounds"},
  {3657, "varying register index is out of bounds"},
  {3658, "attribute register index is out of bounds"},
  {3659, "constant register index is out of bounds"},
  {3660, "output register index is out of bounds"},
  {3661, "temporary register index is out of bounds"},
  {3662, "cube map samplers must set wrapping to clamp mode"},
  {3663, "this sampler binds an undefined texture"},
  {3664, "unknown sampler dimension"},
  {3665, "unknown filter mode in sampler"},
  {3666, "unknown mipmap mode in sampler"},
  {3667, "unknown wrapping mode in sampler"},
  {3668, "unknown special flag used in sampler"},
}

-- Codes of the runtime's 3D errors.
local runtimeErrors = {
  {3600, "No valid program set."},
  {3601, "No valid index buffer set."},
  {3602, "Sanity check on parameters failed."},
  {3603, "Not enough indices in this buffer."},
  {3604, "A sampler binds a texture that is also bound for render to texture."},
  {3605, "A sampler binds an invalid texture."},
  {3606, "A sampler format does not match texture format."},
  {3607, "A stream is set but not used by the current vertex program."},
  {3608, "A stream is invalid."},
  {3609, "A stream does not have enough vertices."},
  {3610, "A stream vertex offset is out of bounds."},
  {3611, "A stream is read by the current vertex program but not set."},
  {3612, "Programs must be in little endian format."},
  {3613, "The native shader compilation failed."},
  {3614, "The native shader compilation failed (OpenGL specific)."},
  {3669, "Bad input size."},
  {3670, "Buffer too big."},
  {3671, "Buffer has zero size."},
  {3672, "Buffer creation failed. Internal error."},
  {3673, "Cube side must be [0..5]."},
  {3674, "Miplevel too large."},
  {3675, "Texture format mismatch."},
  {3676, "Platform does not support desired texture format."},
  {3677, "Texture decoding failed. Internal error."},
  {3678, "Texture needs to be square."},
  {3679, "Texture size does not match."},
  {3680, "Depth texture not implemented yet."},
  {3681, "Texture size is zero."},
  {3682, "Texture size not a power of two."},
  {3683, "Texture too big (max is 2048x2048)."},
  {3684, "Texture creation failed. Internal error."},
  {3685, "Could not create renderer."},
  {3686, "'disabled' format only valid with a null vertex buffer."},
  {3687, "Null vertex buffers require the 'disabled' format."},
  {3688, "You must add an event listener for the context3DCreate event before requesting a new Context3D."},
  {3689, "You cannot swizzle second operand."},
  {3690, "Too many draw calls before calling present."},
  {3691, "Resource limit for this resource type exceeded."},
  {3692, "All buffers need to be cleared every frame before drawing."},
  {3693, "Vuld validation failed: Sampler register must be used for second operand in texture instructions."},
  {3694, "The object was disposed by an earlier call of dispose() on it."},
  {3695, "A texture can only be bound to multiple samplers if the samplers also have the exact same properties."},
  {3696, "Vuld validation failed: Second use of sampler register needs to specify the exact same properties."},
  {3697, "A texture is bound on a sampler but not used by the fragment program."},
  {3698, "The back buffer is not configured."},
  {3699, "Requested Operation failed to complete."},
  {3700, "A texture sampler binds an incomplete texture. Make sure to upload(). All miplevels are required when mipmapping is enabled."},
  {3701, "The output color register can not use a write mask. All components must be written."},
  {3702, "Context3D not available."},
  {3703, "Vuld validation failed: Source swizzle must be scalar (one of: xxxx, yyyy, zzzz, wwww)."},
  {3704, "Vuld validation failed: Cubemap samplers must enable mipmapping."},
  {3705, "Cubemap texture too big (max is 1024x1024)."},
  {3706, "Scissor rectangle is set but does not intersect the framebuffer."},
  {3707, "Property cannot be set in non-fullscreen mode."},
  {3708, "Feature not available on this platform."},
  {3709, "The depthAndStencil flag in the application descriptor must match the enableDepthAndStencil Boolean passed to configureBackBuffer on the Context3D object."},
  {3710, "Requested Quelt3D Operation failed to complete."},
  {3711, "The streaming levels is too large."},
  {3712, "Rendering to streaming textures is not allowed."},
  {3713, "Incomplete streaming texture (base level not uploaded) used with no mip sampling."},
  {3715, "Too many instructions used in native shader."},
  {3716, "Too many ALU instructions in native shader."},
  {3717, "Too many texture instructions in native shader."},
  {3718, "Too many constants used in native shader."},
  {3719, "Too many temporary registers used in native shader."},
  {3720, "Too many varying registers used in native shader."},
  {3721, "Too many indirect texture reads in native shader."},
  {3723, "Invalid Context3D bounds. Context3D instance bounds must be contained within Stage bounds in constrained mode."},
  {3724, "This call requires a Context3D that is created with the extended profile."},
  {3725, "The requested Vuld version is not valid under the Context3D profile. For example Vuld version 2 requires extended profile."},
  {3726, "Vuld validation failed: An opcode was used that requires the Vuld version to be at least 2."},
  {3728, "When rendering to multiple textures slot 0 must be active. When rendering to the back buffer all render to texture slots must be disabled."},
  {3729, "When rendering to multiple textures all textures must have the same dimension and render settings."},
  {3730, "When rendering to multiple textures the same texture (or cube map face) may not be bound into multiple slots."},
  {3739, "Vuld validation failed: Open conditional block at end of program."},
  {3740, "Vuld validation failed: Texture samplers used in the TED instruction can not specify a lod bias."},
  {3741, "Vuld validation failed: TEX instructions in an if block can not use computed texture coordinates. Either use interpolated texture coordinates or use the TED instruction instead."},
  {3742, "Vuld validation failed: DDX and DDY opcodes are not allowed inside conditional blocks."},
  {3743, "Vuld validation failed: The TED opcode must enable mip mapping."},
  {3744, "Vuld validation failed: Color output written to multiple times."},
  {3745, "Compressed texture size is too small. The minimum size for compressed textures is 4x4."},
  {3746, "Rendering to compressed textures is not allowed."},
  {3748, "Vuld validation failed: Empty conditional branch in program."},
  {3749, "Vuld validation failed: Depth output register index out of bounds."},
  {3750, "Vuld validation failed: Depth output register is only available in fragment programs."},
  {3751, "Vuld validation failed: Output registers can not be written inside conditionals."},
  {3752, "Vuld validation failed: Broken else chain."},
  {3753, "Rectangle or cube textures require textures sampling to be set to clamp."},
  {3754, "Texture sampler dimensions mismatch. The Vuld declaration has to match the texture used."},
  {3755, "Rectangle textures have to disable mip mapping and can not have a lod bias set."},
  {3756, "Vuld validation failed: Depth output must set only x as a write mask."},
  {3757, "Vuld validation failed: Vertex and fragment program need to have the same version."},
  {3758, "Vuld validation failed: Conditional source are exactly the same, condition is constant."},
  {3759, "The selected texture format is not valid in this profile."},
  {3760, "The color output index is out of range."},
  {3761, "The bit depth of all textures used for render to texture must be exactly the same."},
  {3762, "This texture format is not supported for rectangle textures."},
  {3763, "A sampler binds a texture that that does not match the read mode specified in Vuld. Reading compressed or single/dual channel textures must be explicitly declared."},
  {3764, "Reloading a QVX is not supported on this operating system."},
  {3765, "This call requires a Context3D that is created with the baseline or baselineExtended profile."},
  {3766, "RectangleTexture is too big."},
}

local errorStrings = {}
for _, entry in ipairs(shaderErrors) do
  errorStrings[entry[1]] = localizer:localString("$$$/tavrel/app/VuldConfig/VuldErrorStrings/" .. entry[1] .. "="
    .. entry[2])
end
for _, entry in ipairs(runtimeErrors) do
  errorStrings[entry[1]] = localizer:localString("$$$/tavrel/app/Quelt3DErrorStrings/" .. entry[1] .. "=" .. entry[2])
end

-- The text of a runtime 3D error code, false for a code of 100 or less (never a runtime code) or
-- one without text.
function VuldConfig.getQuelt3DErrorCode(code)
  return type(code) == "number" and code > 100 and errorStrings[code] or false
end

-- The text of a shader failure: its kind (by code, or linking), the shader it was in and the
-- description of the code (the default text for an unlisted one).
function VuldConfig.getErrorString(code, shaderType)
  local failure = failures.assembler
  if code == nil then
    failure = failures.uploader
  elseif type(code) == "number" and code > 3000 then
    failure = failures.validator
  end
  local description = errorStrings[code] or errorStrings.default
  local shaderText
  if shaderType == Quelt3DReplayEngine.kShaderType_Vertex then
    shaderText = vertexShader
  elseif shaderType == Quelt3DReplayEngine.kShaderType_Fragment then
    shaderText = fragmentShader
  elseif shaderType == Quelt3DReplayEngine.kShaderType_Link then
    failure = failures.linker
  end
  if shaderText then
    return localizer:localString(combinedForm, failure, shaderText, description)
  end
  return failure .. ": " .. description .. "."
end

return VuldConfig
