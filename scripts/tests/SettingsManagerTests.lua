-- The typed settings store over a property list (the real module; the script tests see a stand-in under its name).
local Check = require "tests.Check"

local scripts = debug.getinfo(1, "S").source:match("^@(.-)tests/[^/]*$") or "scripts/"
local SettingsManager = dofile(scripts .. "managers/SettingsManager.lua")

-- A property list keeping each value under its type, as the framework's lists do.
local function propertyList()
  local list = {}
  for kind, suffix in pairs({number = "FloatValue", boolean = "BooleanValue", string = "StringValue"}) do
    list["Get" .. suffix] = function(self, name)
      local entry = self[name]
      if entry and entry.kind == kind then
        return entry.value
      end
    end
    list["Set" .. suffix] = function(self, name, value)
      self[name] = {kind = kind, value = value}
    end
  end
  return list
end

return {
  {
    name = "values come back by type; a missing or differently typed value gives the default",
    run = function()
      local settings = SettingsManager:new(propertyList())
      Check.equal(settings:load("x", 5), 5)
      settings:save("x", true)
      Check.equal(settings:load("x", false), true)
      Check.equal(settings:load("x", 5), 5, "a boolean is no number")
      settings:save("name", "Ada")
      settings:save("count", 0)
      Check.same({settings:load("name", ""), settings:load("count", 9)}, {"Ada", 0})
      settings:save("off", false)
      Check.equal(settings:load("off", true), false, "a stored false is not missing")
    end,
  },
  {
    name = "other types fail an assertion",
    run = function()
      local settings = SettingsManager:new(propertyList())
      Check.fails(function() settings:save("t", {}) end, "settings hold numbers, booleans and strings")
      Check.fails(function() settings:load("t", nil) end, "settings hold numbers, booleans and strings")
      Check.fails(function() SettingsManager:new(nil) end, "needs a property list")
    end,
  },
}
