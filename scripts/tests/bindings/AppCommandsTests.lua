-- The application commands on the command chain over stand-in runs: states with no, one and two runs, the
-- recent-files range, the find commands, the error triggers, unknown ids and frame playing on idle ticks.
local Check = require "tests.Check"

local clock = 0
General = {
  currentTimeMillis = function() return clock end,
  getNumberSeparators = function() return {decimalSeparator = ".", thousandSeparator = ","} end,
}
local triggered = {}
Telemetry = {triggerExceptionTest = function(n) triggered[#triggered + 1] = n end}

-- A run of frames first .. last; setSelection and gotoFrame keep what they are given.
local function newRun(id, first, last)
  local navigation = {firstSegment = first, lastSegment = last, selectionStart = nil, scrolled = {}}
  function navigation:setSelection(from) self.selectionStart = from end
  function navigation:scrollFrameIntoView(frame) self.scrolled[#self.scrolled + 1] = frame end
  function navigation:gotoFrame(frame) self.selectionStart = frame end
  return {id = id, navigationState = navigation}
end

local runs = {}
local refreshed, reopened = 0, {}
local preferences = {values = {timeUnits = "millis"}}
function preferences:get(key) return self.values[key] end
function preferences:set(key, value) self.values[key] = value end

PeliscaApp = {
  idleListeners = {},
  preferences = preferences,
  localizer = require("util.Localizer"):new(),
  runManager = {runs = runs, findText = nil, currentRun = function(self) return self.runs[#self.runs] end},
  recentFilesManager = {
    refreshMenu = function() refreshed = refreshed + 1 end,
    openRecentFile = function(_, id) reopened[#reopened + 1] = id end,
  },
  cmdHandlerManager = {add = function() end, isEnabled = function() return false end},
  clipboardManager = {isCopyEnabled = function() return false end},
}
package.loaded["panels.config.ConfigurationPanel"] = {isShown = function() return false end}

local commands = require "commands.AppCmdAttachment"
local ids = commands.commandIDs

local function setRuns(count)
  for i = #runs, 1, -1 do
    runs[i] = nil
  end
  for i = 1, count do
    runs[i] = newRun(i, 1, 3)
  end
end

-- The chain's answer: enabled and checked, each nil when the command was not handled.
local function state(id)
  local handled, enabled, checked = Driver.command(id)
  if not handled then
    return nil
  end
  return enabled, checked
end

local function idle()
  for _, listener in ipairs(PeliscaApp.idleListeners) do
    listener()
  end
end

local tests = {}

tests[#tests + 1] = {
  name = "states with no, one and two runs",
  cases = {
    {name = "no run", runs = 0, enabled = {
      [ids.FILE_OPEN] = true, [ids.FILE_CLOSE] = false, [ids.FILE_CLOSEOTHERS] = false, [ids.FILE_SAVEAS] = false,
      [ids.WINDOW_NEXT_SESSION] = false, [ids.EDIT_GO_TO_END] = false, [ids.SEARCH_GO_TO] = false,
      [ids.DEBUG_PLAY_FORWARDS] = false}},
    {name = "one run", runs = 1, enabled = {
      [ids.FILE_OPEN] = true, [ids.FILE_CLOSE] = true, [ids.FILE_CLOSEOTHERS] = false, [ids.FILE_SAVEAS] = true,
      [ids.WINDOW_NEXT_SESSION] = false, [ids.EDIT_GO_TO_END] = true, [ids.SEARCH_GO_TO] = true,
      [ids.DEBUG_PLAY_FORWARDS] = true}},
    {name = "two runs", runs = 2, enabled = {
      [ids.FILE_CLOSEOTHERS] = true, [ids.WINDOW_NEXT_SESSION] = true, [ids.WINDOW_PREVIOUS_SESSION] = true,
      [ids.FILE_CLOSEALL] = true}},
  },
  run = function(case)
    setRuns(case.runs)
    for id, expected in pairs(case.enabled) do
      Check.equal(state(id), expected, "command " .. id)
    end
  end,
}

tests[#tests + 1] = {
  name = "time units are checked from the preference and set by their command",
  run = function()
    Check.same({state(ids.VIEW_TIMEUNITS_MILLIS)}, {true, true})
    Check.same({state(ids.VIEW_TIMEUNITS_MICROS)}, {true, false})
    Check.same(commands:doCmdHandle(ids.VIEW_TIMEUNITS_MICROS), {isHandled = true})
    Check.equal(preferences.values.timeUnits, "micros")
    Check.same({state(ids.VIEW_TIMEUNITS_MILLIS)}, {true, false})
  end,
}

tests[#tests + 1] = {
  name = "the recent files: 10001 rebuilds the menu as it is asked, any id of the range reopens",
  run = function()
    local before = refreshed
    Check.equal(state(10002), true)
    Check.equal(refreshed, before)
    Check.equal(state(10001), true)
    Check.equal(refreshed, before + 1)
    Check.same(commands:doCmdHandle(10005), {isHandled = true})
    Check.same(reopened, {10005})
  end,
}

tests[#tests + 1] = {
  name = "find next needs a run and a find text",
  cases = {
    {name = "no text", runs = 1, text = nil, enabled = false},
    {name = "empty text", runs = 1, text = "", enabled = false},
    {name = "text", runs = 1, text = "draw", enabled = true},
    {name = "text without a run", runs = 0, text = "draw", enabled = false},
  },
  run = function(case)
    setRuns(case.runs)
    PeliscaApp.runManager.findText = case.text
    for _, id in ipairs({ids.SEARCH_NEXT, ids.SEARCH_PREVIOUS, ids.SEARCH_NEXTFRAME, ids.SEARCH_PREVIOUSFRAME}) do
      Check.equal(state(id), case.enabled, "command " .. id)
    end
  end,
}

tests[#tests + 1] = {
  name = "error triggers, and ids no one knows go on along the chain",
  run = function()
    Check.same(commands:doCmdHandle(43005), {isHandled = true})
    Check.same(triggered, {5})
    Check.fails(function() commands:doCommandHandle(43000) end, "index")
    Check.equal(state(12345), nil)
    Check.same(commands:doCmdHandle(12345), {isHandled = false})
  end,
}

tests[#tests + 1] = {
  name = "playing steps on idle ticks after a tenth of a second, wraps, pauses while a replay waits and stops",
  run = function()
    setRuns(1)
    local run = runs[1]
    local navigation = run.navigationState
    navigation.selectionStart = 3
    commands:setPlayDirection(1)
    Check.same({state(ids.DEBUG_PLAY_FORWARDS)}, {true, true})
    idle()
    Check.equal(navigation.selectionStart, 3, "no step before the time")
    clock = clock + 150
    idle()
    Check.equal(navigation.selectionStart, 1, "wrapped to the first frame")
    run.quelt3dReplayModel = {Status = {waiting = "waiting"}, getStatus = function() return "waiting" end}
    clock = clock + 150
    idle()
    Check.equal(navigation.selectionStart, 1, "paused while the replay waits")
    run.quelt3dReplayModel = nil
    commands:setPlayDirection(-1)
    clock = clock + 150
    idle()
    Check.equal(navigation.selectionStart, 3, "wrapped back to the last frame")
    Check.equal(#PeliscaApp.idleListeners, 1)
    commands:setPlayDirection(0)
    Check.equal(#PeliscaApp.idleListeners, 0)
    clock = clock + 150
    idle()
    Check.equal(navigation.selectionStart, 3, "stopped")
  end,
}

return tests
