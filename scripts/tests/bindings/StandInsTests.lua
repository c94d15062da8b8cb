-- Every name a script-test stand-in offers is a name of the real module it stands in for (test helpers aside).
local Check = require "tests.Check"

local standIns = (debug.getinfo(1, "S").source:match("^@(.*)/bindings/[^/]*$") or "scripts/tests") .. "/standins/"

-- Stand-in file, real module, and the names only the tests use.
local cases = {
  {"qellua/qelcore/qelTypes.lua", "qellua.qelcore.qelTypes"},
  {"qellua/qelString.lua", "qellua.qelString"},
  {"qellua/qelTextEditor.lua", "qellua.qelTextEditor"},
  {"qellua/filesupport/FileUtils.lua", "qellua.filesupport.FileUtils"},
  {"qellua/uisupport/Alert.lua", "qellua.uisupport.Alert", {"answers", "reset", "shown"}},
  {"ui/UIColors.lua", "ui.UIColors"},
  {"managers/SettingsManager.lua", "managers.SettingsManager", {"newPropertyList"}},
  {"commands/FileCommands.lua", "commands.FileCommands", {"reset", "results", "saved"}},
  {"commands/AppCmdAttachment.lua", "commands.AppCmdAttachment", {"sent"}},
}
for _, case in ipairs(cases) do
  case.name = case[2]
end

return {
  {
    name = "stand-ins offer only names of the real modules",
    cases = cases,
    run = function(case)
      local found, real = pcall(require, case[2])
      if not found or type(real) ~= "table" then
        Check.skip(case[2] .. " is not written yet")
      end
      local helpers = {}
      for _, name in ipairs(case[3] or {}) do
        helpers[name] = true
      end
      local standIn = dofile(standIns .. case[1])
      for name in pairs(standIn) do
        if not helpers[name] then
          local read, value = pcall(function() return real[name] end)
          Check.isTrue(read and value ~= nil, case[2] .. " has no " .. tostring(name))
        end
      end
    end,
  },
}
