-- A command whose module fails to load raises that failure, where it used to do nothing.
local Check = require "tests.Check"

local commands = require "commands.AppCmdAttachment"
local ids = commands.commandIDs

return {
  {
    name = "a command whose module fails to load raises the failure",
    cases = {
      {name = "File > Export...", id = ids.FILE_EXPORT, module = "util.Export"},
      {name = "Edit > Preferences...", id = ids.EDIT_PREFERENCES, module = "commands.PreferencesDialog"},
      {name = "Search > Find", id = ids.SEARCH_FIND, module = "commands.FindDialog"},
      {name = "Debug > Connect to Chrome...", id = ids.DEBUG_OPEN_HTML_SESSION, module = "commands.OpenHTMLDialog"},
    },
    run = function(case)
      local loaded = package.loaded[case.module]
      package.loaded[case.module] = nil
      package.preload[case.module] = function() error("cannot load " .. case.module) end
      local handled, problem = pcall(commands.doCmdHandle, commands, case.id)
      package.preload[case.module] = nil
      package.loaded[case.module] = loaded
      Check.equal(handled, false, "the command raised")
      Check.isTrue(tostring(problem):find("cannot load " .. case.module, 1, true) ~= nil, tostring(problem))
    end,
  },
}
