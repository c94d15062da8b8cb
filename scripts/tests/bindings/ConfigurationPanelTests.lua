-- The session list and the settings panel: title, rows, row menu, polls, session stepping and the settings rows,
-- over a run manager and telemetry configuration of the test's own.
local Check = require "tests.Check"
local Workspace = require "qellua.qelWorkspace"
local RectF32 = require "vellam.RectF32"
local ListenerManager = require "managers.ListenerManager"
require "util.InheritanceUtils"

local calls = {}
local function note(text) calls[#calls + 1] = text end

-- A run of the test: frames and the frame count at the last save decide whether it is dirty.
local function newRun(id, fields)
  local run = {id = id, name = fields.name or ("run" .. id), frames = fields.frames or 0, saved = fields.saved or 0,
    savedAs = fields.savedAs, documentType = fields.documentType, isStopped = fields.stopped or false,
    runData = {qvxDomain = fields.domain, instance = fields.instance, parentInstance = fields.parentInstance}}
  run.frameCountWhenLastSaved = run.saved
  function run:isDirty() return self.frames ~= self.frameCountWhenLastSaved end
  function run:getDisplayName() return self.name end
  function run:stop() note("stop " .. self.id) end
  function run.runData.updateUntil() note("update " .. id) end
  return run
end

local function newRunManager(runs)
  local lists = {}
  for _, channel in ipairs{"currentRun", "runAdded", "runDeleted", "sessionStatsUpdated", "savedFileAnswer"} do
    lists[channel] = {}
  end
  local manager = {runs = runs, currentRunNumber = #runs > 0 and 1 or 0, pendingRuns = {},
    listeners = ListenerManager:new(lists), whitelist = {}}
  function manager:currentRun() return self.runs[self.currentRunNumber] end
  function manager:setCurrentRun(id)
    for i, run in ipairs(self.runs) do
      if run.id == id then self.currentRunNumber = i end
    end
    self.listeners:notify("currentRun", id)
  end
  function manager:deleteRun(id)
    note("delete " .. id)
    for i, run in ipairs(self.runs) do
      if run.id == id then table.remove(self.runs, i) end
    end
    self.currentRunNumber = math.min(self.currentRunNumber, #self.runs)
    self.listeners:notify("runDeleted", id)
  end
  function manager:deleteAllRuns() note("delete all") end
  function manager:deleteOtherRuns(id) note("delete others " .. id) end
  function manager:tickDeadline() return 0 end
  function manager:updateRuns(_, runs)
    for _, run in ipairs(runs) do run.runData:updateUntil() end
  end
  function manager:updatePendingRuns()
    local committed = #self.pendingRuns > 0
    for _, run in ipairs(self.pendingRuns) do
      table.insert(self.runs, run)
      self.listeners:notify("runAdded", run.id)
    end
    self.pendingRuns = {}
    return committed
  end
  manager.runFilter = {
    isInWhitelist = function(_, run) return manager.whitelist[run.name] == true end,
    addToWhitelist = function(_, run) manager.whitelist[run.name] = true end,
    removeFromWhitelist = function(_, run) manager.whitelist[run.name] = nil end,
  }
  return manager
end

local function newPreferences(values)
  local preferences = {values = values, listeners = ListenerManager:new({changed = {}})}
  function preferences:get(key) return self.values[key] end
  function preferences:set(key, value)
    self.values[key] = value
    self.listeners:notify("changed", key, "Configuration")
  end
  return preferences
end

local function newTelemetryConfig()
  local config = {enabled = {Basic = true, CPU = false, Hidden = false}, listeners = {}}
  local function provider(title, visible)
    return {title = title, description = title .. " data", overhead = "low",
      getVisible = function() return visible end,
      getEnabled = function() return config.enabled[title] end,
      setEnabled = function(value) note("setEnabled " .. title .. " " .. tostring(value)) config.enabled[title] = value end}
  end
  config.dataProviders = {provider("Basic", true), provider("Hidden", false), provider("CPU", true)}
  function config:addListener(listener) table.insert(self.listeners, listener) end
  function config:removeListener() end
  function config:flush() note("flush") end
  return config
end

-- The program's globals as the panel sees them, with the runs given; the panel in a window of its own.
local function setUp(runs, preferenceValues)
  calls = {}
  local values = {["TelemetryConfig.localhostTelemetryEnabled"] = true, ["ConfigurationPanel.settingsBox.opened"] = true,
    ["TelemetryConfig.quelt3DStandbyEnabled"] = false}
  for key, value in pairs(preferenceValues or {}) do values[key] = value end
  PeliscaApp = {
    localizer = require("util.Localizer"):new(),
    preferences = newPreferences(values),
    telemetryConfig = newTelemetryConfig(),
    runManager = newRunManager(runs or {}),
    setupWorkspaceListeners = {},
  }
  TelemetryRun = {isRunActive = function(id) return id ~= 2 end}
  Telemetry = {startIn3DStandbyMode = function(flag) note("standby " .. tostring(flag)) end}
  Workspace.SetMainTLWTitle = function(title) note("title " .. title) end
  package.loaded["commands.FileCommands"] = {
    enableSave = function(run) return run:isDirty() end,
    save = function(id) note("save " .. id) end,
    saveAsFile = function(id) note("saveAs " .. id) end,
  }
  local ConfigurationPanel = require "panels.config.ConfigurationPanel"
  local panel = ConfigurationPanel.new(nil, Driver.newWindow(250, 600))
  panel:layout(RectF32.new(0, 0, 250, 600))
  calls = {}
  return panel, ConfigurationPanel
end

local tests = {}

tests[#tests + 1] = {
  name = "window title",
  cases = {
    {name = "no run", title = "Morvane Pelisca Kesh"},
    {name = "a live run", run = {name = "Orbit", frames = 0}, title = "Orbit - Morvane Pelisca Kesh"},
    {name = "unsaved frames", run = {name = "Orbit", frames = 3}, title = "*Orbit - Morvane Pelisca Kesh"},
    {name = "a saved file: its path", run = {name = "a.kvl", savedAs = "/data/a.kvl"},
     title = "/data/a.kvl - Morvane Pelisca Kesh"},
    {name = "a trace file keeps its display name", run = {name = "t.trace", savedAs = "/data/t.trace",
     documentType = "tracing"}, title = "t.trace - Morvane Pelisca Kesh"},
  },
  run = function(case)
    local _, ConfigurationPanel = setUp()
    Check.equal(ConfigurationPanel.windowTitle(case.run and newRun(1, case.run)), case.title)
  end,
}

tests[#tests + 1] = {
  name = "the title is set when it changes only; a committed pending run is a row and sets it",
  run = function()
    local panel = setUp({newRun(1, {name = "Orbit"})})
    panel:refreshTitle()
    Check.same(calls, {})
    local manager = PeliscaApp.runManager
    manager.pendingRuns = {newRun(2, {name = "Lattice"})}
    manager.runs[1].frames = 5
    panel:pollCurrentRun()
    Check.same(calls, {"update 1", "title *Orbit - Morvane Pelisca Kesh"})
    Check.equal(#panel.sessionListView.rows, 2)
    Check.equal(panel.sessionListView.rows[2].nameText, "Lattice")
  end,
}

tests[#tests + 1] = {
  name = "the title gains the unsaved mark when frames arrive after the run was committed",
  run = function()
    local panel = setUp({newRun(1, {name = "Orbit"})})
    panel:pollCurrentRun()
    Check.same(calls, {"update 1"})
    calls = {}
    PeliscaApp.runManager.runs[1].frames = 5
    panel:pollCurrentRun()
    Check.same(calls, {"update 1", "title *Orbit - Morvane Pelisca Kesh"})
  end,
}

tests[#tests + 1] = {
  name = "polls: the slow one skips the current run, the quick one a stopped current run with all of its frames shown",
  run = function()
    local panel = setUp({newRun(1, {}), newRun(2, {}), newRun(3, {})})
    PeliscaApp.runManager.currentRunNumber = 2
    panel:pollOtherRuns()
    Check.same(calls, {"update 1", "update 3"})
    calls = {}
    local current = PeliscaApp.runManager.runs[2]
    current.isStopped = true
    panel:pollCurrentRun()
    for _, call in ipairs(calls) do
      Check.isTrue(not call:match("^update"), call)
    end
    current.runData.behind = true
    calls = {}
    panel:pollCurrentRun()
    Check.equal(calls[1], "update 2", "a stopped run still taking in its frames")
  end,
}

tests[#tests + 1] = {
  name = "rows: texts, filter and stop state",
  cases = {
    {name = "plain", run = {name = "Orbit"}, texts = "Orbit|", filter = false, stop = true},
    {name = "unsaved with a domain", run = {name = "Orbit", frames = 2, domain = "example.test"},
     texts = "*Orbit|example.test", filter = false, stop = true},
    {name = "a worker", run = {name = "Orbit", domain = "example.test", instance = 7, parentInstance = 1},
     texts = "Orbit|(worker 7)", filter = false, stop = true},
    {name = "filtered, not active", id = 2, run = {name = "Orbit"}, whitelist = true, texts = "Orbit|",
     filter = true, stop = false},
  },
  run = function(case)
    local panel = setUp({newRun(case.id or 1, case.run)})
    if case.whitelist then
      PeliscaApp.runManager.whitelist.Orbit = true
    end
    local row = panel.sessionListView.rows[1]
    panel.sessionListView:refreshRow(row)
    Check.equal(row.nameText .. "|" .. row.domainText, case.texts)
    Check.equal(row.filterOn, case.filter)
    Check.equal(row.filter:GetValue(), case.filter, "the toggle shows the filter")
    Check.equal(row.stopEnabled, case.stop)
    Check.equal(row.stop:UI_IsEnabled(), case.stop)
    Check.equal(row.domain:UI_IsShown(), row.domainText ~= "")
  end,
}

tests[#tests + 1] = {
  name = "row layout: buttons at the sides, one or two text lines",
  cases = {
    {name = "no domain", domain = false,
     frames = "close 9,9 22x22; name 33,11 169x17; filter 206,8 22x22; stop 232,10 22x22"},
    {name = "with a domain", domain = true,
     frames = "close 9,9 22x22; name 33,3 169x17; domain 33,20 169x17; filter 206,8 22x22; stop 232,10 22x22"},
  },
  run = function(case)
    local SessionList = require "panels.config.SessionList"
    local frames = SessionList.rowFrames(262, case.domain, 14)
    local text = {}
    for _, key in ipairs{"close", "name", "domain", "filter", "stop"} do
      local rect = frames[key]
      if rect then
        text[#text + 1] = string.format("%s %g,%g %gx%g", key, rect.left, rect.top, rect.width, rect.height)
      end
    end
    Check.equal(table.concat(text, "; "), case.frames)
  end,
}

tests[#tests + 1] = {
  name = "row buttons and mouse: close, filter, stop, left press makes current, middle release closes",
  run = function()
    local panel = setUp({newRun(1, {name = "Orbit"}), newRun(3, {name = "Lattice"})})
    local list = panel.sessionListView
    Driver.click(list.rows[1].filter, 5, 5)
    Check.isTrue(PeliscaApp.runManager.whitelist.Orbit)
    Check.isTrue(list.rows[1].filterOn)
    Driver.click(list.rows[1].stop, 5, 5)
    Check.same(calls, {"stop 1"})
    Check.isTrue(not list.rows[1].stop:UI_IsEnabled())
    Driver.click(list.rows[2].view, 100, 20)
    Check.equal(PeliscaApp.runManager:currentRun().id, 3)
    calls = {}
    Driver.click(list.rows[1].view, 100, 20, 0, "middle")
    Check.same(calls, {"delete 1"})
    Check.equal(#list.rows, 1, "the rows were rebuilt")
    Driver.click(list.rows[1].close, 5, 5)
    Check.same(calls, {"delete 1", "delete 3"})
  end,
}

tests[#tests + 1] = {
  name = "runs added one at a time make one row each; a closed run's row goes, the others keep theirs and move up",
  run = function()
    local panel = setUp({})
    local manager, list = PeliscaApp.runManager, panel.sessionListView
    local made = {}
    for i = 1, 30 do
      manager.pendingRuns = {newRun(i, {name = "run" .. i})}
      manager:updatePendingRuns()
      for _, row in ipairs(list.rows) do
        made[row] = true
      end
    end
    local count = 0
    for _ in pairs(made) do
      count = count + 1
    end
    Check.equal(count, 30, "rows made")
    local closed = list.rows[10]
    manager:deleteRun(10)
    Check.equal(#list.rows, 29)
    Check.isTrue(not closed.view:UI_IsShown(), "the closed run's row is hidden")
    for i, row in ipairs(list.rows) do
      Check.isTrue(made[row], "row " .. i .. " was kept")
      Check.equal(row.run, manager.runs[i])
      Check.equal(row.view:UI_GetLocalRectF(true).top, (i - 1) * 40, "row " .. i .. " at its place")
    end
  end,
}

local function menuTexts(items)
  local texts = {}
  for _, item in ipairs(items) do
    texts[#texts + 1] = item.separator and "-" or item.text
  end
  return table.concat(texts, ", ")
end

tests[#tests + 1] = {
  name = "row menu",
  cases = {
    {name = "one run, saved", runs = 1, frames = 0,
     items = "Session Info, -, Close, -, Save as...", choose = "Save as...", calls = "saveAs 1"},
    {name = "one run with new frames", runs = 1, frames = 4,
     items = "Session Info, -, Close, -, Save, Save as...", choose = "Save", calls = "save 1"},
    {name = "two runs", runs = 2, frames = 0,
     items = "Session Info, -, Close, Close All, Close Others, -, Save as...", choose = "Close Others",
     calls = "delete others 1"},
    {name = "two runs, close all", runs = 2, frames = 0,
     items = "Session Info, -, Close, Close All, Close Others, -, Save as...", choose = "Close All",
     calls = "delete all"},
    {name = "dismissed", runs = 1, frames = 0, items = "Session Info, -, Close, -, Save as...", calls = ""},
  },
  run = function(case)
    local runs = {}
    for i = 1, case.runs do runs[i] = newRun(i, {frames = case.frames}) end
    local panel = setUp(runs)
    local seen
    Driver.respond(function(d)
      seen = d
      for _, item in ipairs(d.items or {}) do
        if item.text == case.choose then return item.id end
      end
      return nil
    end)
    Driver.press(panel.sessionListView.rows[1].view, 50, 20, 0, "right")
    Driver.respond(nil)
    Check.equal(menuTexts(seen.items), case.items)
    Check.equal(table.concat(calls, ", "), case.calls)
  end,
}

tests[#tests + 1] = {
  name = "next and previous session wrap around",
  run = function()
    local _, ConfigurationPanel = setUp({newRun(1, {}), newRun(2, {}), newRun(3, {})})
    local manager = PeliscaApp.runManager
    manager.currentRunNumber = 3
    ConfigurationPanel.nextSession()
    Check.equal(manager:currentRun().id, 1)
    ConfigurationPanel.previousSession()
    Check.equal(manager:currentRun().id, 3)
    ConfigurationPanel.previousSession()
    Check.equal(manager:currentRun().id, 2)
  end,
}

tests[#tests + 1] = {
  name = "settings rows: hidden providers hidden, the first box disabled, a change sets and flushes",
  run = function()
    local panel = setUp()
    local rows = panel.configurationView.rows
    Check.isTrue(not rows[1].check:UI_IsEnabled())
    Check.isTrue(rows[3].check:UI_IsEnabled())
    Check.isTrue(rows[1].check:IsChecked())
    Check.isTrue(not rows[2].title:UI_IsShown())
    Check.isTrue(rows[3].title:UI_IsShown())
    local _, rowHeight = require("panels.config.SettingsBox").rowFrames(234,
      rows[1].description:UI_GetRecommendedSize().y, false, rows[1].check:GetDefaultCheckSize())
    Check.equal(rows[3].top - rows[1].top, rowHeight + 16, "the hidden provider takes no room")
    Driver.click(rows[3].check, 5, 5)
    Check.same(calls, {"setEnabled CPU true", "flush"})
    PeliscaApp.telemetryConfig.enabled.CPU = false
    PeliscaApp.telemetryConfig.listeners[1]()
    Check.isTrue(not (rows[3].check:IsChecked()), "the model's change notification refreshes the boxes")
  end,
}

tests[#tests + 1] = {
  name = "preferences: the local telemetry sheet, the settings box and the standby mode",
  run = function()
    local panel = setUp(nil, {["TelemetryConfig.localhostTelemetryEnabled"] = false})
    Check.isTrue(panel.infoSheet:UI_IsShown())
    Check.equal(panel.infoSheet.label, "The Vintar Runtime on this computer \nis not connected to Pelisca.\nPreferences")
    local preferences = PeliscaApp.preferences
    preferences:set("TelemetryConfig.localhostTelemetryEnabled", true)
    Check.isTrue(not panel.infoSheet:UI_IsShown())
    preferences:set("TelemetryConfig.quelt3DStandbyEnabled", true)
    Check.same(calls, {"standby true"})
    preferences:set("ConfigurationPanel.settingsBox.opened", false)
    Check.isTrue(not panel.configurationView.body:UI_IsShown())
    Check.equal(panel.configurationView:naturalHeight(250), 51)
  end,
}

tests[#tests + 1] = {
  name = "panel heights",
  cases = {
    {name = "everything fits", height = 600, box = 300, sheet = 0, heights = "300 0 300"},
    {name = "the box gives way to the list", height = 400, box = 350, sheet = 30, heights = "210 30 160"},
    {name = "the box keeps 80", height = 200, box = 350, sheet = 30, heights = "80 30 90"},
    {name = "at least 150 high, the box keeps 80", height = 100, box = 51, sheet = 0, heights = "80 0 70"},
  },
  run = function(case)
    local _, ConfigurationPanel = setUp()
    Check.equal(table.concat({ConfigurationPanel.heights(case.height, case.box, case.sheet, 160)}, " "), case.heights)
  end,
}

return tests
