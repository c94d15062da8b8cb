-- The application's commands: which menu and key commands are enabled or checked, and what they do.
local CmdAttachment = require "qellua.commands.CmdAttachment"
local Workspace = require "qellua.qelWorkspace"

local AppCmdAttachment = CmdAttachment.new({})

local ids = {
  FILE_OPEN = 39005, FILE_OPENRECENT_MIN = 10000, FILE_OPENRECENT_MAX = 10999, FILE_CLOSE = 39008,
  FILE_CLOSEALL = 39009, FILE_CLOSEOTHERS = 39010, FILE_SAVEAS = 39006, FILE_SAVE = 39007, FILE_EXPORT = 39014,
  DUMP_MODEL = 38000, DUMP_FRIENDLY_NAMES = 38001, DUMP_ALL_MODELS = 38002, TEST_COMMAND = 38010,
  SAVE_CALL_TREE = 39100, OPEN_CALL_TREE = 39101,
  VIEW_TIMEUNITS_MICROS = 41001, VIEW_TIMEUNITS_MILLIS = 41002, VIEW_MEMORYUNITS_KB = 41003,
  VIEW_MEMORYUNITS_MB = 41004, VIEW_MEMORYUNITS_B = 41005, VIEW_FULLSCREEN = 41007,
  WINDOW_FRAME_STATS = 50000, WINDOW_SAMPLER = 50001, WINDOW_METRIC_SUMMARY = 50002, WINDOW_METRIC_SEQUENCE = 50003,
  WINDOW_TIME_SERIES = 50004, WINDOW_TRACER = 50005, WINDOW_QUELT3D_RENDERING = 50007,
  WINDOW_REDRAWN_REGIONS = 50009, WINDOW_HEAP_GRAPH = 50011, WINDOW_CONTROL = 50012, WINDOW_QUELT3D_SHADERS = 50013,
  WINDOW_SESSION_STATS = 50014, WINDOW_CONFIGURATION = 50015, WINDOW_MEMORY_ALLOCATIONS = 50017,
  WINDOW_TRACE_LOG = 50018, WINDOW_NEXT_SESSION = 50019, WINDOW_PREVIOUS_SESSION = 50020,
  EDIT_COPY = 42010, EDIT_SELECT_ALL = 42001, EDIT_MARK = 42007, EDIT_FIND = 42002, EDIT_SETFINDSTRING = 42003,
  EDIT_FINDMISSINGSAMPLES = 42004, EDIT_GO_TO_END = 42005, EDIT_PREFERENCES = 42006,
  HELP_GETTING_STARTED = 35500, HELP_HELP = 35501, HELP_SHOW_TIPS = 35502,
  SEARCH_FIND = 39025, SEARCH_GO_TO = 39026, SEARCH_NEXT = 39027, SEARCH_PREVIOUS = 39028,
  SEARCH_NEXTFRAME = 39029, SEARCH_PREVIOUSFRAME = 39030,
  DEBUG_RUN_LUA = 35005, DEBUG_RUN_TEST_TELEMETRY = 35007, DEBUG_CRASH1 = 35008, DEBUG_CRASH2 = 35009,
  DEBUG_LUA_UNIT_TESTS = 35105, DEBUG_SHOW_DETAILED_METRICS = 35201, DEBUG_RESET_ALL_PREFERENCES = 35202,
  DEBUG_TELEMETRY_LOGGING = 39003, DEBUG_ENABLE_QUERY_SAMPLES_LOGGING = 39011,
  DEBUG_DISABLE_QUERY_SAMPLES_LOGGING = 39012, DEBUG_FLAG_SAMPLES_NOT_INSIDE_AN_ZQ_METRIC = 39013,
  DEBUG_DUMP_LUA_OBJECTS = 39016, DEBUG_DUMP_LUA_MALLOCS = 39017, DEBUG_LUA_GARBAGE_COLLECT = 39018,
  DEBUG_PLAY_FORWARDS = 39022, DEBUG_PLAY_BACKWARDS = 39023, DEBUG_PLAY_STOP = 39024, DEBUG_OPEN_HTML_SESSION = 39040,
  DEBUG_TRIGGER_ERROR = 43000, DEBUG_TRIGGER_ERROR_FIRST = 43001, DEBUG_TRIGGER_ERROR_LAST = 43053,
}

AppCmdAttachment.commandIDs = ids
AppCmdAttachment.findString = "???"
AppCmdAttachment.playDirection = 0
AppCmdAttachment.lastFrameAdvanceTime = 0
AppCmdAttachment.idleListener = nil

AppCmdAttachment.startWebkitProfilerCommands = {
  '{"method":"Profiler.causesRecompilation","id":3}', '{"method":"Profiler.isSampling","id":4}',
  '{"method":"Profiler.hasHeapProfiler","id":5}', '{"method":"Profiler.enable","id":22}',
  '{"method":"Profiler.getProfileHeaders","id":26}', '{"method":"Profiler.start","id":27}',
}
-- The browser client ends a session whose browser refuses the request of id 33, which starts the timeline.
AppCmdAttachment.startWebkitTimelineCommands = {
  '{"method":"Page.setTouchEmulationEnabled","params":{"enabled":true},"id":30}',
  '{"method":"Timeline.setIncludeMemoryDetails","params":{"enabled":true},"id":5001}',
  '{"method":"Timeline.setIncludeDomCounters","params":{"enabled":true},"id":10001}',
  '{"method":"Timeline.start","id":33}',
}

-- Seconds between two steps of frame playing.
local playStep = 0.1

local function runManager()
  return PeliscaApp.runManager
end

local function currentRun()
  return runManager():currentRun()
end

local function fileCommands()
  return require "commands.FileCommands"
end

local function configurationPanel()
  return require "panels.config.ConfigurationPanel"
end

-- The seconds of a monotonic clock.
local function now()
  return General.currentTimeMillis() / 1000
end

local function state(enabled, checked)
  return {isHandled = true, isEnabled = enabled and true or false, isChecked = checked and true or false}
end

local function frontMost(tabType)
  local _, front = Workspace.TabIsShown(tabType)
  return front
end

-- A tab's menu item: its tab, checked when in front, hides; one behind another comes to the front; a closed one
-- comes back.
local function showOrHideTab(tabType)
  Workspace.ToggleTabState(tabType, true)
end

local function findTextSet()
  local text = runManager().findText
  return currentRun() ~= nil and text ~= nil and text ~= ""
end

-- A new dialog object of the module, shown.
local function showDialog(name)
  require(name):new():showDialog()
end

-- The find bar, once it was made.
local function findInstance()
  return require("commands.FindDialog").instance
end

local function selectFrame(run, frame)
  run.navigationState:setSelection(frame, frame)
  run.navigationState:scrollFrameIntoView(frame)
end

local tabs = {
  [ids.WINDOW_FRAME_STATS] = "FrameStats", [ids.WINDOW_SAMPLER] = "Sampler", [ids.WINDOW_TRACER] = "Tracer",
  [ids.WINDOW_METRIC_SUMMARY] = "MetricSummary", [ids.WINDOW_METRIC_SEQUENCE] = "MetricSequence",
  [ids.WINDOW_TIME_SERIES] = "TimeSeries", [ids.WINDOW_QUELT3D_RENDERING] = "Quelt3dRendering",
  [ids.WINDOW_QUELT3D_SHADERS] = "Quelt3dShaders", [ids.WINDOW_REDRAWN_REGIONS] = "RedrawnRegions",
  [ids.WINDOW_TRACE_LOG] = "TraceLog", [ids.WINDOW_HEAP_GRAPH] = "HeapGraph", [ids.WINDOW_CONTROL] = "Control",
  [ids.WINDOW_SESSION_STATS] = "SessionStats", [ids.WINDOW_MEMORY_ALLOCATIONS] = "MemoryAllocations",
}

local preferenceChoices = {
  [ids.VIEW_TIMEUNITS_MICROS] = {"timeUnits", "micros"}, [ids.VIEW_TIMEUNITS_MILLIS] = {"timeUnits", "millis"},
  [ids.VIEW_MEMORYUNITS_KB] = {"memoryUnits", "kilobytes"}, [ids.VIEW_MEMORYUNITS_MB] = {"memoryUnits", "megabytes"},
  [ids.VIEW_MEMORYUNITS_B] = {"memoryUnits", "bytes"},
}

local findPanels = {
  MetricSummary = "panels.callTree.MetricSummaryPanel", MetricSequence = "panels.callTree.MetricSequencePanel",
  Sampler = "panels.callTree.SamplerPanel", Tracer = "panels.callTree.TracerPanel",
}

local function focusedTabType()
  local panel = Workspace.GetFocusedTabPanel()
  return panel and panel:GetTabType()
end

local function always()
  return true
end

local function withRun()
  return currentRun() ~= nil
end

local function openBrowser(key)
  require("qellua.OSLaunchUtils").OpenURLInDefaultBrowser(PeliscaApp.localizer:getLocalizedGoURL(key))
end

local function playState(direction)
  return function(self)
    return currentRun() ~= nil, self.playDirection == direction
  end
end

-- Per command: the state (enabled, checked) and the action.
local commands = {
  [ids.FILE_OPEN] = {always, function() fileCommands().openFile() end},
  [ids.FILE_CLOSE] = {function() return #runManager().runs >= 1 end, function() runManager():deleteRun() end},
  [ids.FILE_CLOSEALL] = {function() return #runManager().runs >= 1 end, function() runManager():deleteAllRuns() end},
  [ids.FILE_CLOSEOTHERS] = {function() return #runManager().runs > 1 end, function() runManager():deleteOtherRuns() end},
  [ids.FILE_SAVEAS] = {withRun, function() fileCommands().saveAsFile() end},
  [ids.FILE_SAVE] = {function() return fileCommands().enableSave() end, function() fileCommands().save() end},
  [ids.FILE_EXPORT] = {withRun, function() require("util.Export").openExportDialog() end},
  [ids.VIEW_FULLSCREEN] = {function() return true, Workspace.IsFullScreenMode() end,
    function() Workspace.ToggleFullScreenMode() end},
  [ids.WINDOW_CONFIGURATION] = {
    function() return true, configurationPanel().isShown() end,
    function() configurationPanel().show(not configurationPanel().isShown()) end},
  [ids.WINDOW_NEXT_SESSION] = {function() return #runManager().runs > 1 end,
    function() configurationPanel().nextSession() end},
  [ids.WINDOW_PREVIOUS_SESSION] = {function() return #runManager().runs > 1 end,
    function() configurationPanel().previousSession() end},
  [ids.EDIT_COPY] = {function() return PeliscaApp.clipboardManager:isCopyEnabled() end,
    function() PeliscaApp.clipboardManager:doCopy() end},
  [ids.EDIT_SELECT_ALL] = {function() return PeliscaApp.cmdHandlerManager:isEnabled("EDIT_SELECT_ALL") end,
    function() PeliscaApp.cmdHandlerManager:execute("EDIT_SELECT_ALL") end},
  [ids.EDIT_MARK] = {withRun, function() require("commands.MarkDialog").mark() end},
  [ids.EDIT_GO_TO_END] = {withRun, function() currentRun().navigationState:goToEnd() end},
  [ids.EDIT_PREFERENCES] = {always, function() showDialog("commands.PreferencesDialog") end},
  [ids.EDIT_FIND] = {withRun, function(self) self:findNextFrameContainingMetric() end},
  [ids.EDIT_SETFINDSTRING] = {function() return currentRun() ~= nil and findPanels[focusedTabType()] ~= nil end,
    function(self) self:setFindString() end},
  [ids.EDIT_FINDMISSINGSAMPLES] = {withRun, function(self) self:findNextFrameWithMissingSamples() end},
  [ids.SEARCH_FIND] = {withRun, function() require("commands.FindDialog").show(true) end},
  [ids.SEARCH_NEXT] = {findTextSet, function() local f = findInstance() if f then f:handleNext(false) end end},
  [ids.SEARCH_PREVIOUS] = {findTextSet, function() local f = findInstance() if f then f:handleNext(true) end end},
  [ids.SEARCH_NEXTFRAME] = {findTextSet,
    function() local f = findInstance() if f then f:handleFrameNext(false) end end},
  [ids.SEARCH_PREVIOUSFRAME] = {findTextSet,
    function() local f = findInstance() if f then f:handleFrameNext(true) end end},
  [ids.SEARCH_GO_TO] = {withRun, function() require("commands.GoToFrameDialog"):new():showDialog() end},
  [ids.HELP_GETTING_STARTED] = {always, function() openBrowser("pelisca_getting_started") end},
  [ids.HELP_HELP] = {always, function() openBrowser("pelisca_help") end},
  [ids.HELP_SHOW_TIPS] = {always, function()
    require("panels.config.SessionSummaryPanel").setShowWelcome(true)
    PeliscaApp.preferences:set("Tree.sequence.showSelectionInfo", true)
    PeliscaApp.preferences:set("Tree.summary.showSelectionInfo", true)
  end},
  [ids.DEBUG_RUN_LUA] = {always, function() fileCommands().runScript() end},
  [ids.DEBUG_RUN_TEST_TELEMETRY] = {always, function() fileCommands().runTestTelemetry() end},
  [ids.DUMP_MODEL] = {always, function() runManager():dumpModel() end},
  [ids.DUMP_ALL_MODELS] = {always, function() runManager():dumpAllModels() end},
  [ids.DUMP_FRIENDLY_NAMES] = {always, function(self) self:dumpFriendlyNames() end},
  [ids.TEST_COMMAND] = {always, function()
    package.loaded["util.TestCommand"] = nil
    require("util.TestCommand")()
  end},
  [ids.SAVE_CALL_TREE] = {always, function() TelemetryRun.saveMetricTree(currentRun() and currentRun().id) end},
  [ids.OPEN_CALL_TREE] = {always, function() TelemetryRun.openMetricTree() end},
  [ids.DEBUG_TELEMETRY_LOGGING] = {function() return true, PeliscaApp.preferences:get("enableTelemetryLogging") end,
    function()
      local enabled = not PeliscaApp.preferences:get("enableTelemetryLogging")
      PeliscaApp.preferences:set("enableTelemetryLogging", enabled)
      if enabled then
        Telemetry.enableTelemetryLogging()
      else
        Telemetry.disableTelemetryLogging()
      end
    end},
  [ids.DEBUG_ENABLE_QUERY_SAMPLES_LOGGING] = {always, function() Telemetry.enableQuerySamplesLogging() end},
  [ids.DEBUG_DISABLE_QUERY_SAMPLES_LOGGING] = {always, function() Telemetry.disableQuerySamplesLogging() end},
  [ids.DEBUG_FLAG_SAMPLES_NOT_INSIDE_AN_ZQ_METRIC] = {always,
    function() Telemetry.flagSamplesNotInsideAnZqMetric() end},
  [ids.DEBUG_DUMP_LUA_OBJECTS] = {always, function() require("util.ObjectDumper").dumpLuaObjects() end},
  [ids.DEBUG_DUMP_LUA_MALLOCS] = {always, function() Telemetry.dumpLuaMallocs() end},
  [ids.DEBUG_LUA_GARBAGE_COLLECT] = {always, function()
    local before = collectgarbage("count")
    collectgarbage("collect")
    collectgarbage("collect")
    print(before .. "k in use before, " .. collectgarbage("count") .. "k in use after")
  end},
  [ids.DEBUG_PLAY_FORWARDS] = {playState(1), function(self) self:setPlayDirection(1) end},
  [ids.DEBUG_PLAY_BACKWARDS] = {playState(-1), function(self) self:setPlayDirection(-1) end},
  [ids.DEBUG_PLAY_STOP] = {playState(0), function(self) self:setPlayDirection(0) end},
  [ids.DEBUG_LUA_UNIT_TESTS] = {function() return PeliscaApp.isUnitTestEnvironment, frontMost("LuaUnitTests") end,
    function() showOrHideTab("LuaUnitTests") end},
  [ids.DEBUG_SHOW_DETAILED_METRICS] = {function() return true, PeliscaApp.preferences:get("showDetailedMetrics") end,
    function() PeliscaApp.preferences:set("showDetailedMetrics", not PeliscaApp.preferences:get("showDetailedMetrics")) end},
  [ids.DEBUG_RESET_ALL_PREFERENCES] = {always, function() PeliscaApp.preferences:reset() end},
  [ids.DEBUG_CRASH1] = {always, function() Telemetry.crash1() end},
  [ids.DEBUG_CRASH2] = {always, function() Telemetry.crash2() end},
  [ids.DEBUG_OPEN_HTML_SESSION] = {always, function() showDialog("commands.OpenHTMLDialog") end},
  [ids.DEBUG_TRIGGER_ERROR] = {always, function()
    local missing
    return missing.value
  end},
}

for id, tabType in pairs(tabs) do
  commands[id] = {function() return true, frontMost(tabType) end, function() showOrHideTab(tabType) end}
end

for id, choice in pairs(preferenceChoices) do
  commands[id] = {function() return true, PeliscaApp.preferences:get(choice[1]) == choice[2] end,
    function() PeliscaApp.preferences:set(choice[1], choice[2]) end}
end

local function commandOf(id)
  if commands[id] then
    return commands[id]
  end
  if id >= ids.FILE_OPENRECENT_MIN and id <= ids.FILE_OPENRECENT_MAX then
    return {always, function() PeliscaApp.recentFilesManager:openRecentFile(id) end}
  end
  if id >= ids.DEBUG_TRIGGER_ERROR_FIRST and id <= ids.DEBUG_TRIGGER_ERROR_LAST then
    return {always, function() Telemetry.triggerExceptionTest(id - ids.DEBUG_TRIGGER_ERROR) end}
  end
  return nil
end

function AppCmdAttachment:doCommandEnable(id)
  local command = commandOf(id)
  if not command then
    return nil
  end
  if id == ids.FILE_OPENRECENT_MIN + 1 then
    PeliscaApp.recentFilesManager:refreshMenu()
  end
  return state(command[1](self))
end

function AppCmdAttachment:doCommandHandle(id)
  local command = commandOf(id)
  if not command then
    return nil
  end
  command[2](self)
  return {isHandled = true}
end

-- Sends each browser command to the run; callers use both AppCmdAttachment.sendToWebkit(commands, runId) and the
-- method form.
function AppCmdAttachment.sendToWebkit(first, ...)
  local commands, runId = first, ...
  if first == AppCmdAttachment then
    commands, runId = ...
  end
  for _, command in ipairs(commands) do
    TelemetryRun.sendTargetCommand(runId, command)
  end
end

function AppCmdAttachment:setPlayDirection(direction)
  if direction == self.playDirection then
    return
  end
  if direction == 0 then
    for i, listener in ipairs(PeliscaApp.idleListeners) do
      if listener == self.idleListener then
        table.remove(PeliscaApp.idleListeners, i)
        break
      end
    end
    self.idleListener = nil
  else
    if not self.idleListener then
      self.idleListener = function()
        self:playIdleHandler()
      end
      table.insert(PeliscaApp.idleListeners, self.idleListener)
    end
    self.lastFrameAdvanceTime = now()
  end
  self.playDirection = direction
end

function AppCmdAttachment:playIdleHandler()
  if now() - self.lastFrameAdvanceTime <= playStep then
    return
  end
  local run = currentRun()
  if not run then
    self:setPlayDirection(0)
    return
  end
  local replay = run.quelt3dReplayModel
  if replay and replay:getStatus() == replay.Status.waiting then
    return
  end
  local navigation = run.navigationState
  local first, last = navigation.firstSegment, navigation.lastSegment
  local frame = (navigation.selectionStart or first) + self.playDirection
  if frame > last then
    frame = first
  elseif frame < first then
    frame = last
  end
  navigation:setSelection(frame)
  navigation:scrollFrameIntoView(frame)
  self.lastFrameAdvanceTime = now()
end

function AppCmdAttachment:findNextFrameContainingMetric()
  local run = currentRun()
  local start = run.navigationState.selectionStart
  if not start then
    return
  end
  start = start + 1
  if start > run.navigationState.lastSegment then
    start = run.navigationState.firstSegment
  end
  local frame = TelemetryRun.findNextFrameContainingMetric(run.id, start, self.findString)
  if frame and frame > 0 then
    selectFrame(run, frame)
  end
end

function AppCmdAttachment:findNextFrameWithMissingSamples()
  local run = currentRun()
  local start = run.navigationState.selectionStart
  if not start then
    return
  end
  local frame = TelemetryRun.findNextFrameWithMissingSamples(run.id, start + 1)
  if frame and frame > 0 then
    selectFrame(run, frame)
  end
end

function AppCmdAttachment:setFindString()
  local panel = require(findPanels[focusedTabType()])
  local text = panel.instance and panel.instance:getSelectedText()
  if text then
    print("search for text is " .. text)
    self.findString = text
  end
end

function AppCmdAttachment:dumpFriendlyNames()
  local file = assert(io.open(General.getDebugOutputPath("friendlynames", ".csv"), "w"))
  local friendly = require "configuration.FriendlyMetricNames"
  local config = runManager().categories and runManager().categories.metricSummaryAggregation
                 or require("configuration.MetricSummaryConfig")
  for _, entry in ipairs(config.lookupTable or {}) do
    local name = entry.match == "prefix" and entry.prefix .. ".*" or entry.prefix
    file:write(name .. "," .. (friendly[entry.value] or entry.value) .. "\n")
  end
  file:close()
end

PeliscaApp.cmdHandlerManager:add(nil, "EDIT_SELECT_ALL", function()
  local run = currentRun()
  if run then
    run.navigationState:selectAll()
  end
end, function()
  return currentRun()
end)

AppCmdAttachment:registerCmdAttachment("AppCmdAttachment")

return AppCmdAttachment
