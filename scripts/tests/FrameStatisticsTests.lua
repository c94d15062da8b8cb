-- Frame statistics of a run made from metric tables and loaded with the eight classification tables.
local Check = require "tests.Check"

-- Module and TelemetryRun set function of each table, in the order the run module loads them.
local tables = {
  {"configuration.CategoryConfig", "setCategoryTable"},
  {"configuration.MemoryConfig", "setMemoryTable"},
  {"configuration.EventConfig", "setEventTable"},
  {"configuration.GPUStatsConfig", "setGPUTable"},
  {"configuration.TreeFilterConfig", "setTreeFilterTable"},
  {"configuration.RedrawnRegionsConfig", "setRedrawnRegionsTable"},
  {"configuration.SessionStatsConfig", "setSessionStatsTable"},
  {"configuration.MetricSummaryConfig", "setMetricSummaryTable"},
}

-- Where each new run starts: the end times of metric tables must grow from run to run.
local nextStart = 1000000

-- A run of two frames of 1000 us, the second holding a span of 400 us, loaded as a run is.
local function runWithSpan(spanName)
  local start = nextStart
  nextStart = nextStart + 100000
  local metrics = {}
  for frame = 0, 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = start + frame * 1000}
    metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
  end
  metrics[#metrics + 1] = {name = spanName, span = 400, endTime = start + 1500}
  metrics[#metrics + 1] = {name = ".enter", endTime = start + 2000}
  local run = Telemetry.parseMetric(metrics)
  TelemetryRun.setMemoryMetrics(run, ".mem.total", ".mem.used")
  TelemetryRun.set3DMetrics(run, ".3d.resource.drawCalls", ".rend.pordash.present")
  TelemetryRun.setCPUUsageMetric(run, ".player.cpu")
  for _, item in ipairs(tables) do
    require(item[1]):loadTable(TelemetryRun[item[2]], run)
  end
  return run
end

-- The per-category times of the frames of a run and past them (false for a frame without statistics,
-- or one the query refuses).
local function categoryTimes(run)
  local frames = {}
  for frame = 1, TelemetryRun.numberOfFrames(run) + 4 do
    local ok, statistics = pcall(TelemetryRun.queryFrameStatistics, run, frame)
    local times = false
    if ok and statistics then
      times = {}
      for key, value in pairs(statistics.time) do
        if type(key) == "number" then
          times[key] = value
        end
      end
    end
    frames[frame] = times
  end
  return frames
end

local function holds(frames, time)
  for _, times in ipairs(frames) do
    for _, value in pairs(times or {}) do
      if value == time then
        return true
      end
    end
  end
  return false
end

return {
  {
    name = "a .zq.timer span is counted under the category of .player.timer",
    run = function()
      if not TelemetryRun.queryFrameStatistics then
        Check.skip("TelemetryRun.queryFrameStatistics is not built yet")
      end
      local playerTimer = categoryTimes(runWithSpan(".player.timer"))
      local zqTimer = categoryTimes(runWithSpan(".zq.timer"))
      local zqOther = categoryTimes(runWithSpan(".zq.other"))
      Check.isTrue(holds(zqTimer, 400), "the span's 400 us in some category")
      Check.same(zqTimer, playerTimer)
      Check.isTrue(not pcall(Check.same, zqOther, zqTimer), "a .zq span without summary rule counts elsewhere")
    end,
  },
}
