-- The shader editor vocabulary and the texts of shader and 3D errors.
local Check = require "tests.Check"
local qelTypes = require "qellua.qelcore.qelTypes"
local qelTextEditor = require "qellua.qelTextEditor"

local VuldConfig = require "configuration.VULDConfig"

local vertex, fragment, link = Quelt3DReplayEngine.kShaderType_Vertex, Quelt3DReplayEngine.kShaderType_Fragment,
  Quelt3DReplayEngine.kShaderType_Link

local function words(text)
  local list = {}
  for word in text:gmatch("%S+") do
    list[#list + 1] = word
  end
  return list
end

return {
  {
    name = "error texts",
    cases = {
      {2, vertex, "Vuld assembler failure in vertex program: invalid opcode."},
      {3630, link, "Vuld linker failure: fragment program type is not fragment."},
      {3630, fragment, "Vuld validator failure in fragment program: fragment program type is not fragment."},
      {77, vertex, "Vuld assembler failure in vertex program: an unknown error occurred.", name = "an unlisted code"},
      {nil, nil, "Vuld uploader failure: an unknown error occurred."},
      {3700, 9, "Vuld validator failure: A texture sampler binds an incomplete texture. Make sure to upload(). "
        .. "All miplevels are required when mipmapping is enabled.."},
      {13, fragment, "Vuld assembler failure in fragment program: Level of Detail bias must be in the interval "
        .. "[-8.0, 8.0]."},
      {"2", vertex, "Vuld assembler failure in vertex program: an unknown error occurred."},
    },
    run = function(case)
      Check.equal(VuldConfig.getErrorString(case[1], case[2]), case[3], tostring(case[1]))
    end,
  },
  {
    name = "runtime 3D error texts",
    cases = {
      {3600, "No valid program set."},
      {3766, "RectangleTexture is too big."},
      {3686, "'disabled' format only valid with a null vertex buffer."},
      {3615, "program size below minimum length"},
      {100, false},
      {2, false},
      {3714, false},
      {"3600", false},
    },
    run = function(case)
      Check.equal(VuldConfig.getQuelt3DErrorCode(case[1]), case[2], tostring(case[1]))
    end,
  },
  {
    name = "the module is found by the name written in other case",
    run = function()
      Check.equal(require("configuration.VuldConfig").getQuelt3DErrorCode(3601), "No valid index buffer set.")
      Check.fails(function()
        require "configuration.NoSuchConfig"
      end, "no resource 'configuration_nosuchconfig'")
    end,
  },
  {
    name = "keyword lists",
    run = function()
      local vertexWords, fragmentWords = VuldConfig.keywords.vertex, VuldConfig.keywords.fragment
      Check.equal(#words(vertexWords[0]), 32)
      Check.equal(vertexWords[0], fragmentWords[0])
      local inputs = words(vertexWords[1])
      Check.same({#inputs, inputs[1], inputs[8], inputs[9], inputs[10], inputs[137], inputs[138]},
        {138, "va0", "va7", "va", "vc0", "vc127", "vc"})
      Check.equal(vertexWords[2], "op v0 v1 v2 v3 v4 v5 v6 v7 v")
      Check.equal(#words(fragmentWords[1]), 9 + 29 + 9)
      Check.equal(fragmentWords[2], "oc")
      Check.equal(fragmentWords[3], "ft0 ft1 ft2 ft3 ft4 ft5 ft6 ft7 ft")
      Check.equal(vertexWords[4], "x y z w r g b a")
      Check.equal(#words(vertexWords[5]), 18)
    end,
  },
  {
    name = "styles merge the base style; the font is the platform's",
    run = function()
      local styles = VuldConfig.styles
      Check.same(styles[qelTextEditor.StyleNumber_VULD_INSTRUCTION], {foreground = "vuldInstruction",
        background = "vuldBackground", fontName = "DejaVu Sans Mono", fontSize = 12, bold = true})
      Check.same(styles[qelTextEditor.StyleNumber_LINENUMBER], {foreground = "vuldLineNumberForeground",
        background = "vuldLineNumberBackground", fontName = "DejaVu Sans Mono", fontSize = 12})
      Check.same(styles[qelTextEditor.StyleNumber_VULD_OPERATOR], styles[qelTextEditor.StyleNumber_DEFAULT])
      local count = 0
      for _ in pairs(styles) do
        count = count + 1
      end
      Check.equal(count, 13)
      local thisOne = qelTypes.QEL_OS_Flag_THIS_ONE
      qelTypes.QEL_OS_Flag_THIS_ONE = qelTypes.QEL_OS_Flag_WIN
      package.loaded["configuration.VULDConfig"] = nil
      local ok, onWindows = pcall(require, "configuration.VULDConfig")
      qelTypes.QEL_OS_Flag_THIS_ONE = thisOne
      package.loaded["configuration.VULDConfig"] = VuldConfig
      Check.isTrue(ok, onWindows)
      local comment = onWindows.styles[qelTextEditor.StyleNumber_VULD_COMMENT]
      Check.same({comment.fontName, comment.fontSize, comment.italic}, {"Courier new", 10, true})
    end,
  },
}
