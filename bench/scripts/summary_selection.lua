-- A selection change in the Summary tab over 1, 1,000 and 100,000 frames of a 100,000-frame run, beside the range's
-- statistics query alone; p50 and p95 of processor time over 20 changes between two ranges of that size (each
-- change queries, the kept range being the other one). A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/summary_selection.lua
local WorkspaceUtils = require "ui.WorkspaceUtils"
local BenchRuns = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "BenchRuns.lua")

local changes = 20
local frames = 100001

-- Frames with a text-rendering span too, at a declared 60 frames a second.
local function makeRun()
  return BenchRuns.make(frames, "summary.qvx", function(frame, start, metrics)
    if frame == 1 then
      metrics[#metrics + 1] = {{valueType = "double", name = ".qvx.rate"}, {value = 60}}
    end
    metrics[#metrics + 1] = {name = ".rend.text", span = 100 + frame % 3 * 20, endTime = start + 800}
  end)
end

local function report(name, size, samples)
  local p50, p95 = BenchRuns.percentiles(samples)
  print(string.format("  %-28s %7d frames  p50 %9.3f ms  p95 %9.3f ms", name, size, p50, p95))
end

local runManager = PeliscaApp.runManager
local run = runManager:addRun(makeRun())
runManager:updatePendingRuns()
runManager:setCurrentRun(run.id)
WorkspaceUtils.jumpToTab("FrameStats")
Probe.settle()
local panel = require("panels.statistics.FrameStatsPanel").testInstance
print(string.format("summary selection: processor time per change, run of %d frames, Summary tab %s", frames - 1,
  panel and "shown" or "missing"))
for _, size in ipairs({1, 1000, 100000}) do
  local ranges = {{1, size}, {frames - size + 1, frames}}
  local query, change = {}, {}
  for i = 1, changes do
    local range = ranges[i % 2 + 1]
    local start = os.clock()
    TelemetryRun.queryFrameStatistics(run.id, range[1], range[2], "current", "current")
    query[i] = (os.clock() - start) * 1000
  end
  for i = 1, changes do
    local range = ranges[i % 2 + 1]
    local start = os.clock()
    run.navigationState:setSelection(range[1], range[2])
    change[i] = (os.clock() - start) * 1000
  end
  report("queryFrameStatistics alone", size, query)
  report("Summary selection change", size, change)
end
runManager:deleteRun(run.id, true, true)
Probe.settle()
os.exit(0)
