-- The session strip's and the Summary tab's share of a poll tick that brings frames: the strip's summary charts (frame
-- time, memory, events) and navigation window drawn off screen at the strip's size, and the Summary of the newest frame
-- (a new range each tick, as when it follows a live run), over runs of 1,000, 10,000 and 100,000 frames, beside the run
-- data's update of a tick's frames; p50 and p95 over 40 ticks and their ratio to 1,000 frames. A probe:
--   pelisca --testtype probe --testsuite bench/scripts/strip_tick.lua
local BenchRuns = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "BenchRuns.lua")

local ticks = 40
local framesPerTick = 15
local charts = {"timeEnabled", "memoryEnabled", "eventsEnabled"}

-- Milliseconds of processor time of each of the ticks' work().
local function measure(work)
  local samples = {}
  for i = 1, ticks do
    local start = os.clock()
    work()
    samples[i] = (os.clock() - start) * 1000
  end
  return samples
end

-- Every chart of the view and its navigation window drawn into a surface of the view's size.
local function drawAll(view)
  local rect = view.navigationView:UI_GetLocalRectF()
  local context, surface = Harness.supplier():CreateOffscreenSurface(math.max(1, rect.width),
    math.max(1, rect.height), false)
  view:drawChart(context, view.timeChartView, "time", true)
  view:drawChart(context, view.memoryChartView, "memory", false)
  view:drawEventsChart(context)
  view:drawNavigationWindow(context)
  surface:Release()
  context:Release()
end

local report = BenchRuns.reporter()

-- A tick's frames taken back and brought again, as the poll brings new ones.
local function update(run)
  BenchRuns.rewind(run, framesPerTick)
  run.runData:update()
end

for _, flag in ipairs(charts) do
  PeliscaApp.preferences:set("SessionSummary." .. flag, true)
end
local strip = require("panels.config.SessionSummaryPanel").instance
require("ui.WorkspaceUtils").jumpToTab("FrameStats")
Probe.settle()
local summary = require("panels.statistics.FrameStatsPanel").testInstance
local view = strip.sessionSummaryView
local runManager = PeliscaApp.runManager
print("session strip tick: processor time per tick with the summary's frame time, memory and events charts")
for _, frames in ipairs({1000, 10000, 100000}) do
  local run = runManager:addRun(BenchRuns.make(frames, "strip.qvx"))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  Probe.settle()
  report("RunData.update of a tick", frames, measure(function() update(run) end))
  report("summary charts drawn", frames, measure(function() drawAll(view) end))
  local newest = 0
  report("Summary of the newest frame", frames, measure(function()
    newest = newest + 1
    local frame = frames - newest % 2
    summary:updateFrameRange(run.id, frame, frame)
  end))
  local rect = view.timeChartView:UI_GetLocalRectF()
  print(string.format("  summary %d x %d pixels, %d charts", rect.width, rect.height, view:getNumEnabled()))
  runManager:deleteRun(run.id, true, true)
  Probe.settle()
end
os.exit(0)
