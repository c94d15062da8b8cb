-- Stands in for the typed settings store until it is built: values kept in memory for the run only.
require "util.InheritanceUtils"

local SettingsManager = extends(nil)

local kinds = {number = true, boolean = true, string = true}
local sublists = {}

function SettingsManager.newPropertyList()
  return {values = {}}
end

-- The application's sub-list of that name, the same one on every call.
function SettingsManager.createApplicationSublist(name)
  sublists[name] = sublists[name] or SettingsManager.newPropertyList()
  return sublists[name]
end

function SettingsManager:init(propertyList)
  self.sublist = propertyList or SettingsManager.newPropertyList()
end

-- The stored value when it has the default's type, else the default.
function SettingsManager:load(name, defaultValue)
  local value = self.sublist.values[name]
  if kinds[type(value)] and type(value) == type(defaultValue) then
    return value
  end
  return defaultValue
end

function SettingsManager:save(name, value)
  if kinds[type(value)] then
    self.sublist.values[name] = value
  end
end

return SettingsManager
