-- Every name a script-test stand-in (scripts/tests/standins/) offers is a name of the real module it stands in
-- for, as the program loaded it (test helpers aside).
local Check = require "tests.Check"

local standIns = TEST_ROOT .. "../../../scripts/tests/standins/"

-- Stand-in file, real module, and the names only the tests use.
local cases = {
  {"qellua/qelcore/qelTypes.lua", "qellua.qelcore.qelTypes"},
  {"qellua/qelString.lua", "qellua.qelString"},
  {"qellua/qelTextEditor.lua", "qellua.qelTextEditor"},
  {"qellua/qelWorkspace.lua", "qellua.qelWorkspace", {"tabCreators"}},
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
      local real = require(case[2])
      Check.equal(type(real), "table", case[2])
      local helpers = {}
      for _, name in ipairs(case[3] or {}) do
        helpers[name] = true
      end
      local standIn = dofile(standIns .. case[1])
      local names = 0
      for name in pairs(standIn) do
        if not helpers[name] then
          names = names + 1
          local read, value = pcall(function() return real[name] end)
          Check.isTrue(read and value ~= nil, case[2] .. " has no " .. tostring(name))
        end
      end
      Check.isTrue(names > 0, "the stand-in offers names")
    end,
  },
}
