-- Settings kept across a restart of the program: restart.sh runs the first case in one start and the second in
-- the next, with one HOME and one FOUNDATION_SETTINGS_TOKEN; without the token both skip.
local Check = require "tests.Check"
local SettingsManager = require "managers.SettingsManager"

local function settings()
  local token = os.getenv("FOUNDATION_SETTINGS_TOKEN")
  if not token then
    Check.skip("runs in two starts of the program through restart.sh")
  end
  local sublist = SettingsManager.createApplicationSublist("FoundationRestart")
  Check.isTrue(sublist ~= nil, "the application's settings")
  return SettingsManager:new(sublist), token
end

return {
  {
    name = "settings saved before a restart",
    run = function()
      local manager, token = settings()
      Check.equal(manager:load("token", "none"), "none", "a fresh HOME")
      manager:save("token", token .. " \195\169")
      manager:save("width", 412.5)
      manager:save("shown", false)
    end,
  },
  {
    name = "settings read after a restart",
    run = function()
      local manager, token = settings()
      Check.equal(manager:load("token", "none"), token .. " \195\169")
      Check.equal(manager:load("width", 0), 412.5)
      Check.equal(manager:load("shown", true), false)
      Check.equal(manager:load("missing", 7), 7)
    end,
  },
}
