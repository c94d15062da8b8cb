-- What the program's start-up and bootstrap give the script modules, standing in for the script tests.
require "util.InheritanceUtils"

function General.getNumberSeparators()
  return {decimalSeparator = ".", thousandSeparator = ","}
end

Quelt3DReplayEngine = {kShaderType_Vertex = 0, kShaderType_Fragment = 1, kShaderType_Link = 2}

PeliscaApp = {localizer = require("util.Localizer"):new()}
PeliscaApp.preferences = require("configuration.OptimizePreferences"):new()

return PeliscaApp
