-- The profiler's preferences: categories, defaults and allowed values, stored settings and change listeners.
require "util.InheritanceUtils"
local ListenerManager = require "managers.ListenerManager"
local SettingsManager = require "managers.SettingsManager"

local OptimizePreferences = extends(nil)

OptimizePreferences.NOTSET = 1000000
OptimizePreferences.autoSwitchToNewTab = false
OptimizePreferences.maxFramesInLuaMemory = 5000
OptimizePreferences.numEventIntensityLevels = 6
OptimizePreferences.enableShaderEditing = true
OptimizePreferences.defaultPortNumber = 7934
OptimizePreferences.minPortNumber = 1024
OptimizePreferences.maxPortNumber = 65535

local NOTSET = OptimizePreferences.NOTSET

-- Allowed-value sets; a boolean default without a set takes booleans.
local booleans = {kind = "boolean"}
local nonNegative = {kind = "nonNegative"}
local anyNumber = {kind = "number"}

local function oneOf(...)
  return {kind = "oneOf", ...}
end

local function isAllowed(allowedValues, value)
  local kind = allowedValues and allowedValues.kind
  if kind == "boolean" then
    return type(value) == "boolean"
  elseif kind == "nonNegative" then
    return type(value) == "number" and value >= 0
  elseif kind == "number" then
    return type(value) == "number"
  elseif kind == "oneOf" then
    for _, allowed in ipairs(allowedValues) do
      if value == allowed then
        return true
      end
    end
    return false
  end
  return true
end

-- Declarations in order: key, category, defaultValue, allowedValues, isPanelPref.
local declarations = {}

local function declare(category, isPanelPref, prefix, list)
  for _, item in ipairs(list) do
    local defaultValue, allowedValues = item[2], item[3]
    if allowedValues == nil and type(defaultValue) == "boolean" then
      allowedValues = booleans
    end
    declarations[#declarations + 1] = {key = prefix .. item[1], category = category, defaultValue = defaultValue,
      allowedValues = allowedValues, isPanelPref = isPanelPref}
  end
end

local panel, stored = true, false
local summaries = oneOf("average", "peak", "current")

declare("view", stored, "", {
  {"timeUnits", "millis", oneOf("micros", "millis")},
  {"memoryUnits", "kilobytes", oneOf("bytes", "kilobytes", "megabytes")},
})
declare("pref", stored, "", {
  {"TelemetryConfig.localhostTelemetryEnabled", true},
  {"Telemetry.enableNetService", true},
  {"Quelt3dProgramEditor.vertexComponents", "xyzw", oneOf("xyzw", "rgba")},
  {"Quelt3dProgramEditor.fragmentComponents", "rgba", oneOf("xyzw", "rgba")},
  {"Workers.enabled", false},
  {"HTMLExport.enabled", false},
  {"MemoryAllocations.enabled", true},
  {"General.dataLimit", 10, nonNegative},
  {"General.memoryLimit", 2, nonNegative},
  -- The Preferences dialog's page: 0 to 2.
  {"PreferencesDialog.lastPanelState", 0, oneOf(0, 1, 2)},
})
declare("Quelt3dRendering", panel, "", {
  {"Quelt3dSimulator.shrinkToFit", true},
  {"Quelt3dSimulator.drawWireframe", false},
  {"Quelt3dCommandList.verbose", false},
})
declare("Configuration", stored, "", {
  {"ConfigurationPanel.settingsBox.opened", true},
  {"TelemetryConfig.quelt3DStandbyEnabled", false},
})
declare("HTML", stored, "", {
  {"HTML.targetPort", 9999, nonNegative},
})
declare("SessionSummary", stored, "", {
  {"Welcome.dontShowAtStartup", false},
  {"SessionSummary.timeEnabled", true},
  {"SessionSummary.cpuEnabled", false},
  {"SessionSummary.memoryEnabled", false},
  {"SessionSummary.gpuEnabled", false},
  {"SessionSummary.eventsEnabled", false},
})
declare("FrameStats", panel, "", {
  {"FrameStats.memorySummary", "current", summaries},
  {"FrameStats.gpuSummary", "current", summaries},
  {"FrameStats.timeSummary", "total", oneOf("average", "total")},
  {"Summary.Graphs.time", true},
  {"Summary.Graphs.memory", false},
  {"Summary.Graphs.gpu", false},
})
declare("RedrawnRegions", panel, "RedrawnRegions.", {
  {"mode", "heatmap", oneOf("heatmap", "color", "both")},
  {"selfTime", true},
  {"totalTime", true},
  {"openAll", false},
  {"Regions", true},
  {"Surfaces", true},
  {"CachedSurfaces", true},
  {"Objects", true},
  {"CopyPixels", true},
  {"BitmapDraw", true},
})
declare("TimeSeries", panel, "", {
  {"RulerView.contentType", "time", oneOf("time", "frame")},
  {"Timeline.Graphs.time", true},
  {"Timeline.Graphs.cpu", false},
  {"Timeline.Graphs.memory", false},
  {"Timeline.Graphs.gpu", false},
  {"Timeline.Graphs.events", true},
})
declare("SessionStats", panel, "SessionInfo.Sections.", {
  {"qvx", true},
  {"player", true},
  {"machine", true},
  {"telemetry", false},
})
declare("TraceLog", panel, "", {
  {"TraceLog.showTimestamps", false},
})
declare("Tree.sampler", panel, "Tree.sampler.", {
  {"inverted", false},
  {"openAll", false},
  {"function.remainder", NOTSET, anyNumber},
  {"totalTime.width", 121, nonNegative},
  {"selfTime.width", 111, nonNegative},
  {"function", true},
  {"totalTime", true},
  {"selfTime", true},
  {"sortColumn", "totalTime", oneOf("function", "totalTime", "selfTime")},
  {"isSortAscending", false},
})
declare("Tree.sequence", panel, "Tree.sequence.", {
  {"showSelectionInfo", true},
  {"openAll", true},
  {"showSmallItems", false},
  {"function.remainder", NOTSET, anyNumber},
  {"totalTime.width", 121, nonNegative},
  {"selfTime.width", 111, nonNegative},
  {"timestamp.width", 101, nonNegative},
  {"function", true},
  {"totalTime", true},
  {"selfTime", false},
  {"timestamp", false},
})
declare("Tree.summary", panel, "Tree.summary.", {
  {"showSelectionInfo", true},
  {"showSmallItems", false},
  {"function.remainder", NOTSET, anyNumber},
  {"totalTime.width", 121, nonNegative},
  {"count.width", 51, nonNegative},
  {"selfTime.width", 111, nonNegative},
  {"function", true},
  {"count", false},
  {"totalTime", false},
  {"selfTime", true},
  {"sortColumn", "selfTime", oneOf("function", "totalTime", "selfTime", "count")},
  {"isSortAscending", false},
})
declare("Tree.tracer", panel, "Tree.tracer.", {
  {"inverted", false},
  {"openAll", true},
  {"showSmallItems", false},
  {"aggregate", false},
  {"function.remainder", NOTSET, anyNumber},
  {"totalTime.width", 121, nonNegative},
  {"selfTime.width", 101, nonNegative},
  {"count.width", 51, nonNegative},
  {"function", true},
  {"totalTime", true},
  {"selfTime", false},
  {"count", true},
  {"sortColumn", "totalTime", oneOf("function", "totalTime", "selfTime", "count")},
  {"isSortAscending", false},
})
declare("Tree.memoryallocations", panel, "Tree.memoryallocations.", {
  {"inversionState", "top", oneOf("top", "bottomFunctions", "bottomObjects")},
  {"filterGCedObjects", true},
  {"queryType", "allocations", oneOf("allocations", "deallocations")},
  {"openAll", false},
  {"function.remainder", NOTSET, anyNumber},
  {"memory.width", 121, nonNegative},
  {"allocations.width", 101, nonNegative},
  {"function", true},
  {"memory", true},
  {"allocations", true},
  {"sortColumn", "allocations", oneOf("function", "memory", "allocations")},
  {"isSortAscending", false},
})
declare("debug", stored, "", {
  {"showDetailedMetrics", false},
  {"enableTelemetryLogging", false},
})

-- A stored value the entry does not allow (an old or edited settings file) gives the default.
local function loadValue(store, key, entry)
  local value = store:load(key, entry.defaultValue)
  if isAllowed(entry.allowedValues, value) then
    return value
  end
  return entry.defaultValue
end

-- The declarations of a category, all of them for nil, in order.
local function eachOf(self, category)
  local i = 0
  return function()
    repeat
      i = i + 1
      local declaration = declarations[i]
      if declaration and (category == nil or declaration.category == category) then
        return declaration.key, self.preferences[declaration.key]
      end
    until declaration == nil
  end
end

function OptimizePreferences:init()
  self.settings = SettingsManager:new(SettingsManager.createApplicationSublist("OptimizePreferences"))
  self.listeners = ListenerManager:new({changed = {}})
  self.preferences = {}
  for _, declaration in ipairs(declarations) do
    local entry = {category = declaration.category, defaultValue = declaration.defaultValue,
      allowedValues = declaration.allowedValues, isPanelPref = declaration.isPanelPref}
    entry.value = entry.isPanelPref and entry.defaultValue or loadValue(self.settings, declaration.key, entry)
    self.preferences[declaration.key] = entry
  end
end

-- The current value; nil for an unknown key.
function OptimizePreferences:get(key)
  local entry = self.preferences[key]
  if entry then
    return entry.value
  end
  return nil
end

function OptimizePreferences:getDefault(key)
  local entry = self.preferences[key]
  if entry then
    return entry.defaultValue
  end
  return nil
end

-- Stores an allowed value (a disallowed one or an unknown key fails an assertion), saves it unless
-- it is a panel preference and notifies "changed" (key, category) unless suppressNotification;
-- setting the current value does nothing.
function OptimizePreferences:set(key, value, suppressNotification)
  local entry = self.preferences[key]
  assert(entry, "unknown preference " .. tostring(key))
  if entry.value == value then
    return
  end
  assert(isAllowed(entry.allowedValues, value), "value " .. tostring(value) .. " not allowed for " .. key)
  entry.value = value
  if not entry.isPanelPref then
    self.settings:save(key, value)
  end
  if not suppressNotification then
    self.listeners:notify("changed", key, entry.category)
  end
end

-- Every preference of the category (all for nil) back to its default, then one "changed" (nil, category).
function OptimizePreferences:reset(category)
  for key, entry in eachOf(self, category) do
    entry.value = entry.defaultValue
    if not entry.isPanelPref then
      self.settings:save(key, entry.value)
    end
  end
  self.listeners:notify("changed", nil, category)
end

-- Writes the category's values (all for nil), panel preferences included, to the property list.
function OptimizePreferences:save(category, propertyList)
  local store = SettingsManager:new(propertyList)
  for key, entry in eachOf(self, category) do
    store:save(key, entry.value)
  end
end

-- Reads the category's values (all for nil) back from the property list, then one "changed" (nil, category).
function OptimizePreferences:load(category, propertyList)
  local store = SettingsManager:new(propertyList)
  for key, entry in eachOf(self, category) do
    entry.value = loadValue(store, key, entry)
  end
  self.listeners:notify("changed", nil, category)
end

return OptimizePreferences
