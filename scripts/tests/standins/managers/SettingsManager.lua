-- Stand-in of the typed settings store, over in-memory property lists that count their writes.
require "util.InheritanceUtils"

local SettingsManager = extends(nil)

local readers = {number = true, boolean = true, string = true}

local sublists = {}

-- A property list: stored values by name, and the number of writes it took.
function SettingsManager.newPropertyList()
  return {values = {}, writes = 0}
end

-- The application's sub-list of that name, the same one on every call.
function SettingsManager.createApplicationSublist(name)
  sublists[name] = sublists[name] or SettingsManager.newPropertyList()
  return sublists[name]
end

function SettingsManager:init(propertyList)
  assert(propertyList, "a settings manager needs a property list")
  self.sublist = propertyList
end

-- The stored value when it has the default's type, else the default.
function SettingsManager:load(name, defaultValue)
  assert(readers[type(defaultValue)], "settings hold numbers, booleans and strings")
  local value = self.sublist.values[name]
  if type(value) == type(defaultValue) then
    return value
  end
  return defaultValue
end

function SettingsManager:save(name, value)
  assert(readers[type(value)], "settings hold numbers, booleans and strings")
  self.sublist.values[name] = value
  self.sublist.writes = self.sublist.writes + 1
end

return SettingsManager
