-- Typed access to a sub-list of the application's settings: numbers, booleans and strings.
require "util.InheritanceUtils"
local WriteFailures = require "managers.WriteFailures"

local SettingsManager = extends(nil)

local getters = {number = "GetFloatValue", boolean = "GetBooleanValue", string = "GetStringValue"}
local setters = {number = "SetFloatValue", boolean = "SetBooleanValue", string = "SetStringValue"}

-- The application settings' sub-list of that name, made when missing; nil without an application.
function SettingsManager.createApplicationSublist(name)
  local app = require("qellua.kirn.app").GetApp()
  local settings = app and app:GetAppSettings()
  if not settings then
    return nil
  end
  return settings:GetSubList(name) or settings:NewSubList(name)
end

-- Writes the application's settings to their file now, as the program does when it ends: true, or false and why not
-- (with the file when the system refused it, which is noted for the command that asked, managers/WriteFailures.lua).
function SettingsManager.storeApplicationSettings()
  local app = require("qellua.kirn.app").GetApp()
  if not app then
    return false, "no application"
  end
  local stored, problem, file = app:SaveAppSettings()
  if stored ~= true and file then
    WriteFailures.note(file, problem)
  end
  return stored == true, problem, file
end

function SettingsManager:init(propertyList)
  assert(propertyList, "a settings manager needs a property list")
  self.sublist = propertyList
end

-- The stored value of the default's type, else the default.
function SettingsManager:load(name, defaultValue)
  local getter = getters[type(defaultValue)]
  assert(getter, "settings hold numbers, booleans and strings")
  if not self.sublist or not getter then
    return defaultValue
  end
  local value = self.sublist[getter](self.sublist, name)
  if value == nil then
    return defaultValue
  end
  return value
end

function SettingsManager:save(name, value)
  local setter = setters[type(value)]
  assert(setter, "settings hold numbers, booleans and strings")
  if self.sublist and setter then
    self.sublist[setter](self.sublist, name, value)
  end
end

return SettingsManager
