-- A selection change in the Summary tab over 1, 1,000 and 100,000 frames of a 100,000-frame run, beside the range's
-- statistics query alone; p50 and p95 of processor time over 20 changes between two ranges of that size (each
-- change queries, the kept range being the other one). A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/summary_selection.lua
local WorkspaceUtils = require "ui.WorkspaceUtils"

local changes = 20
local frames = 100001
local clock = 2e9

local function makeRun()
  local metrics = {}
  for frame = 1, frames + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
    if frame == 1 then
      metrics[#metrics + 1] = {{valueType = "double", name = ".qvx.rate"}, {value = 60}}
      metrics[#metrics + 1] = {{valueType = "char", name = ".qvx.name"}, {value = "summary.qvx"}}
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 400 + frame % 7 * 50, endTime = clock + 600}
    metrics[#metrics + 1] = {name = ".rend.text", span = 100 + frame % 3 * 20, endTime = clock + 800}
    clock = clock + 1000 + frame % 5 * 100
  end
  return Telemetry.parseMetric(metrics)
end

local function percentiles(samples)
  table.sort(samples)
  local function at(p)
    return samples[math.max(1, math.ceil(#samples * p))]
  end
  return at(0.5), at(0.95)
end

local function report(name, size, samples)
  local p50, p95 = percentiles(samples)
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
