-- Preferences: allowed values, what is stored and when listeners hear of changes.
local Check = require "tests.Check"
local OptimizePreferences = require "configuration.OptimizePreferences"
local SettingsManager = require "managers.SettingsManager"

local stored = SettingsManager.createApplicationSublist("OptimizePreferences")

-- New preferences over the stored ones, with the "changed" notifications they send.
local function fresh()
  local preferences = OptimizePreferences:new()
  local heard = {}
  preferences.listeners:add("changed", function(key, category)
    heard[#heard + 1] = {key or "nil", category or "nil"}
  end)
  return preferences, heard
end

local function clearStore()
  stored.values, stored.writes = {}, 0
end

return {
  {
    name = "values outside the allowed set fail; allowed ones are stored and announced",
    cases = {
      {"General.dataLimit", -1, false},
      {"General.dataLimit", 0, true},
      {"General.dataLimit", "5", false},
      {"General.memoryLimit", 0 / 0, false},
      {"timeUnits", "seconds", false},
      {"timeUnits", "micros", true},
      {"Telemetry.enableNetService", 1, false},
      {"Telemetry.enableNetService", false, true},
      {"PreferencesDialog.lastPanelState", 1, true},
      {"PreferencesDialog.lastPanelState", 2, true},
      {"PreferencesDialog.lastPanelState", 3, false},
      {"Tree.summary.function.remainder", -7, true},
      {"Tree.summary.sortColumn", "count", true},
      {"Tree.sampler.sortColumn", "count", false},
      {"No.such.key", 1, false},
    },
    run = function(case)
      clearStore()
      local preferences, heard = fresh()
      local key, value = case[1], case[2]
      if not case[3] then
        Check.fails(function()
          preferences:set(key, value)
        end, key)
        Check.same({stored.writes, #heard}, {0, 0})
        return
      end
      preferences:set(key, value)
      Check.equal(preferences:get(key), value)
      if preferences.preferences[key].isPanelPref then
        Check.equal(stored.values[key], nil)
      else
        Check.equal(stored.values[key], value)
      end
      Check.same(heard, {{key, preferences.preferences[key].category}})
    end,
  },
  {
    name = "an equal value neither saves nor notifies; a suppressed change is saved quietly",
    run = function()
      clearStore()
      local preferences, heard = fresh()
      preferences:set("General.dataLimit", 10)
      Check.same({stored.writes, #heard}, {0, 0})
      preferences:set("General.dataLimit", 12, true)
      Check.same({stored.writes, #heard, stored.values["General.dataLimit"]}, {1, 0, 12})
    end,
  },
  {
    name = "a panel preference is not saved and comes back as its default",
    run = function()
      clearStore()
      local preferences, heard = fresh()
      preferences:set("Tree.tracer.inverted", true)
      preferences:set("General.memoryLimit", 4)
      Check.same(heard, {{"Tree.tracer.inverted", "Tree.tracer"}, {"General.memoryLimit", "pref"}})
      Check.same(stored.values, {["General.memoryLimit"] = 4})
      local restarted = fresh()
      Check.same({restarted:get("Tree.tracer.inverted"), restarted:get("General.memoryLimit")}, {false, 4})
    end,
  },
  {
    name = "stored values that are not allowed give the default",
    run = function()
      clearStore()
      stored.values = {["General.dataLimit"] = -3, timeUnits = "hours", ["Workers.enabled"] = "yes",
        ["HTML.targetPort"] = 8080}
      local preferences = fresh()
      Check.same({preferences:get("General.dataLimit"), preferences:get("timeUnits"), preferences:get("Workers.enabled"),
        preferences:get("HTML.targetPort")}, {10, "millis", false, 8080})
    end,
  },
  {
    name = "reset brings defaults back with one notification",
    run = function()
      clearStore()
      local preferences, heard = fresh()
      preferences:set("PreferencesDialog.lastPanelState", 2)
      preferences:set("timeUnits", "micros")
      preferences:set("Summary.Graphs.gpu", true)
      heard[1], heard[2], heard[3] = nil, nil, nil
      preferences:reset("pref")
      Check.same({preferences:get("PreferencesDialog.lastPanelState"), preferences:get("timeUnits")}, {0, "micros"})
      Check.equal(stored.values["PreferencesDialog.lastPanelState"], 0)
      preferences:reset()
      Check.same({preferences:get("timeUnits"), preferences:get("Summary.Graphs.gpu")}, {"millis", false})
      Check.same(heard, {{"nil", "pref"}, {"nil", "nil"}})
      Check.equal(stored.values["Summary.Graphs.gpu"], nil, "reset saves no panel preference")
    end,
  },
  {
    name = "a panel's settings go to and come back from a property list of its own",
    run = function()
      clearStore()
      local preferences, heard = fresh()
      preferences:set("Tree.sampler.selfTime.width", 80)
      local list = SettingsManager.newPropertyList()
      preferences:save("Tree.sampler", list)
      Check.equal(list.writes, 10)
      Check.equal(list.values["Tree.sampler.selfTime.width"], 80)
      Check.equal(list.values["Tree.sequence.openAll"], nil)
      list.values["Tree.sampler.openAll"] = true
      list.values["Tree.sampler.sortColumn"] = "nowhere"
      local other = fresh()
      other:load("Tree.sampler", list)
      Check.same({other:get("Tree.sampler.selfTime.width"), other:get("Tree.sampler.openAll"),
        other:get("Tree.sampler.sortColumn")}, {80, true, "totalTime"})
      Check.equal(stored.writes, 0)
      Check.same(heard, {{"Tree.sampler.selfTime.width", "Tree.sampler"}})
    end,
  },
  {
    name = "defaults, unknown keys and fixed settings",
    run = function()
      local preferences = fresh()
      Check.equal(preferences:get("No.such.key"), nil)
      Check.equal(preferences:getDefault("Tree.memoryallocations.function.remainder"), 1000000)
      Check.equal(preferences:getDefault("FrameStats.timeSummary"), "total")
      Check.same({preferences.minPortNumber, preferences.maxPortNumber, preferences.defaultPortNumber,
        preferences.maxFramesInLuaMemory, preferences.numEventIntensityLevels, preferences.enableShaderEditing,
        preferences.autoSwitchToNewTab}, {1024, 65535, 7934, 5000, 6, true, false})
      local count = 0
      for _ in pairs(preferences.preferences) do
        count = count + 1
      end
      Check.equal(count, 112)
    end,
  },
}
