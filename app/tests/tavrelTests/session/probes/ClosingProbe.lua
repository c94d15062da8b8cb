-- Closed sessions give back what they took: captures and live sessions, shown in the panels, closed by File > Close,
-- Close All and Close Others and by the session row's close button, middle click and menu, round after round; after
-- a full collection no closed run is reached from anywhere and the script heap is back near its level after the
-- first close, against the cost of one run as this same run measured it.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"
local Reach = require "lua.Reach"
local Alert = require "qellua.uisupport.Alert"
local FileCommands = require "commands.FileCommands"
local commands = require "commands.AppCmdAttachment"

local ids = commands.commandIDs
local manager = PeliscaApp.runManager
local panel = require("panels.config.ConfigurationPanel").instance
local work = os.getenv("SESSION_PROBE_WORK")

local captureFrames, liveFrames, rounds = 2000, 1000, 3
-- The panels a run is shown in, a few for each run in turn.
local tabs = {"FrameStats", "Sampler", "TimeSeries", "SessionStats", "MetricSummary", "Tracer", "TraceLog",
  "MemoryAllocations", "RedrawnRegions", "MetricSequence", "Control", "Quelt3dRendering"}

-- Every run opened, with its name; weak, so that a run nothing else reaches leaves it.
local opened = setmetatable({}, {__mode = "k"})
local closedIds = {}

-- Alerts (the save question) are answered No; a context menu chooses the item of the text in menuChoice.
local menuChoice
Harness.respond(function(d)
  if d.kind == "alert" then
    return Alert.ResponseNo
  end
  if d.kind == "context" then
    for _, item in ipairs(d.items or {}) do
      if item.text == menuChoice then
        return item.id
      end
    end
  end
  return nil
end)

-- The script heap in kilobytes after a full collection.
local function heap()
  collectgarbage("collect")
  collectgarbage("collect")
  return collectgarbage("count")
end

local capturesMade = 0
local function capture(name)
  capturesMade = capturesMade + 1
  local path = string.format("%s/%s-%d.kvl", work, name, capturesMade)
  Check.isTrue(os.execute(string.format("'%s' file '%s' %d", os.getenv("SESSION_FAKE_RUNTIME"), path, captureFrames)) == 0,
    "the capture " .. path .. " was written")
  return path
end

local tabTurn = 0
-- The current run in three panels and a range of it selected.
local function showInPanels()
  for _ = 1, 3 do
    tabTurn = tabTurn % #tabs + 1
    Probe.show(tabs[tabTurn])
  end
  Probe.select(3, 40)
end

-- Each run opened is the probe's progress: its limit counts from the last one, however long a loaded machine takes over
-- the rounds.
local function note(run, name)
  opened[run] = name
  closedIds[#closedIds + 1] = run.id
  Harness.progressed()
end

-- File > Open of a new capture, shown.
local function openCapture(name)
  Check.isTrue(Probe.open(capture(name)), "opened " .. name)
  local run = manager.runs[#manager.runs]
  note(run, name)
  manager:setCurrentRun(run.id)
  showInPanels()
end

local runtimes = {}
-- A runtime's session with its frames taken in, shown; the runtime stays connected when asked to.
local function openLive(name, keepConnected)
  local count = #manager.runs
  local runtime = Session.runtime(name .. ".qvx")
  runtimes[#runtimes + 1] = runtime
  Check.isTrue(Probe.waitRuns(count + 1, 30), name .. "'s row")
  local run = manager.runs[count + 1]
  note(run, name)
  runtime.frames(liveFrames)
  -- The frame a runtime is in stays open until the next one begins. The frames are waited for while they keep coming.
  Session.waitFor(name .. "'s frames", function()
    local held = TelemetryRun.numberOfFrames(run.id) or 0
    return held >= liveFrames - 1 and run.runData.numFrames == held
  end, 60, function() return (TelemetryRun.numberOfFrames(run.id) or 0) + run.runData.numFrames end)
  if not keepConnected then
    runtime.stop()
    Session.waitFor(name .. "'s disconnection", function() return not TelemetryRun.isRunActive(run.id) end)
  end
  manager:setCurrentRun(run.id)
  showInPanels()
end

local function rowOf(name)
  for _, row in ipairs(panel.sessionListView.rows) do
    if opened[row.run] == name then
      return row
    end
  end
  error("no row of " .. name, 2)
end

local function command(id)
  commands:doCmdHandle(id)
  Probe.settle()
end

local function rowMenu(name, choice)
  menuChoice = choice
  local view = rowOf(name).view
  Harness.press(view, 60, 20, 0, "right")
  Harness.release(view, 60, 20, 0, "right")
  menuChoice = nil
  Probe.settle()
end

local function closeAll()
  command(ids.FILE_CLOSEALL)
  Check.equal(#manager.runs, 0)
end

-- The ways of closing, each run open when it begins and none after it.
local function round(n)
  local function name(text)
    return text .. n
  end
  openCapture(name("Alpha"))
  openCapture(name("Beta"))
  closeAll()

  openLive(name("Gamma"))
  Check.isTrue(Harness.click(rowOf(name("Gamma")).close, 5, 5), "the click reached Gamma's close button")
  Probe.settle()

  openCapture(name("Delta"))
  openLive(name("Epsilon"), true)
  rowMenu(name("Delta"), "Close")
  Check.isTrue(Harness.click(rowOf(name("Epsilon")).view, 60, 20, 0, "middle"), "the click reached Epsilon's row")
  Probe.settle()

  openLive(name("Zeta"), true)
  openCapture(name("Eta"))
  openCapture(name("Theta"))
  command(ids.FILE_CLOSEOTHERS)
  rowMenu(name("Theta"), "Close")
  Check.equal(#manager.runs, 0)

  openLive(name("Iota"))
  openCapture(name("Kappa"))
  rowMenu(name("Iota"), "Close All")
  Check.equal(#manager.runs, 0)
end

-- The first close: the heap before, with the run open, and after.
local before = heap()
local function first()
  openCapture("First")
end
first()
local open = heap()
command(ids.FILE_CLOSE)
Check.equal(#manager.runs, 0)
local base = heap()
local baseRuns = Harness.openRuns()
local runCost = open - before
print(string.format("script heap: %.0f KB before the first run, %.0f KB with it, %.0f KB after its close",
  before, open, base))

for n = 1, rounds do
  local start = Harness.now()
  round(n)
  print(string.format("round %d: %.1f s, script heap %.0f KB", n, Harness.now() - start, heap()))
end
for _, runtime in ipairs(runtimes) do
  runtime.stop()
end
Probe.settle()

local after = heap()
local reached = Reach.paths(opened, function(run) return opened[run] end)
print(string.format("script heap after %d rounds: %.0f KB (%.0f KB after the first close, a run %.0f KB)", rounds,
  after, base, runCost))
for _, id in ipairs(closedIds) do
  Check.isTrue(TelemetryRun.numberOfFrames(id) == nil, "the native run " .. tostring(id) .. " is closed")
end
Check.equal(Harness.openRuns(), baseRuns, "the runs the telemetry layer holds, as after the first close")
Check.isTrue(#reached == 0, #reached .. " closed runs still reached:\n" .. table.concat(reached, "\n"))
Check.isTrue(after - base < runCost / 2, string.format(
  "the script heap kept %.0f KB after the closes, a run costs %.0f KB", after - base, runCost))
print("probe done")
