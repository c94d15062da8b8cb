-- Figures of a loaded run; without --app the translation of its method names through the script
-- translator, under --app the run manager's load (which translated them), its poll tick and bursts of frames.
local function rss()
  local status = io.open("/proc/self/status")
  local text = status and status:read("*a") or ""
  if status then
    status:close()
  end
  return (text:match("VmRSS:%s*(%d+)") or "?") .. " kB, peak " .. (text:match("VmHWM:%s*(%d+)") or "?") .. " kB"
end

local function report(name, value)
  io.write("  ", name, ": ", value, "\n")
end

report("processor time up to the script (the load)", string.format("%.2f s", os.clock()))
report("frames", tostring(TelemetryRun.numberOfFrames(RUN)))
report("RSS", rss())
report("script heap", string.format("%.0f kB", collectgarbage("count")))
if not PeliscaApp then
  require "ApplicationStandIn"
  FeedHandler = require "managers.FeedHandler"
  local pending = TelemetryRun.getNumFriendlyNamesToProcess(RUN)
  local start = os.clock()
  TelemetryRun.processFriendlyNames(RUN, pending)
  local elapsed = os.clock() - start
  report("processFriendlyNames through FeedHandler", string.format("%d names, %.3f s, %.2f us per name", pending,
    elapsed, elapsed / math.max(pending, 1) * 1e6))
  return
end

local data = PeliscaApp.runManager:currentRun().runData
local level = 0
while data.aggregatedFrames[level + 2] and next(data.aggregatedFrames[level + 2]) == nil do
  level = level + 1
end
report("aggregation level", string.format("%d, %d batches", level + 1, data.numFrames / 2 ^ (level + 1)))

-- Metric tables: one end time for the whole process.
local clock = 1e9

local function makeRun(frames)
  local metrics = {}
  for frame = 1, frames + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
    if frame == 1 then
      metrics[#metrics + 1] = {{valueType = "char", name = ".qvx.name"}, {value = "tick.qvx"}}
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 400, endTime = clock + 600}
    clock = clock + 1000
  end
  return Telemetry.parseMetric(metrics)
end

-- The poll tick: 15 frames come (the run data is set back by 15), then the pending runs and session rows.
local runManager = PeliscaApp.runManager
local ticks, base = 200, nil
for _, frames in ipairs({1000, 10000, 100000}) do
  local id = makeRun(frames)
  runManager:addRun(id)
  runManager:updatePendingRuns()
  local tickData = runManager:findRun(id).runData
  local start = os.clock()
  for _ = 1, ticks do
    tickData.numFrames = tickData.numFrames - 15
    tickData.sessionStatistics.lastUpdate = tickData.numFrames
    tickData:update()
    runManager:updatePendingRuns()
    tickData:updateSessionStats()
  end
  local perTick = (os.clock() - start) / ticks * 1000
  base = base or perTick
  report("poll tick at " .. frames .. " frames", string.format("%.3f ms (x%.2f of 1k)", perTick, perTick / base))
  runManager:deleteRun(id, true, true)
end

-- A burst: a run's frames all new at once, taken in slices of the run manager's share of a tick (the poll's update,
-- then catching up): the longest slice stays near the share however many frames came; the slices grow with them.
for _, frames in ipairs({1000, 10000, 100000}) do
  local id = makeRun(frames)
  runManager:addRun(id)
  local slices, longest, backlog = 0, 0, true
  local start = os.clock()
  local function slice(work)
    local began = os.clock()
    work()
    longest = math.max(longest, os.clock() - began)
    slices = slices + 1
  end
  slice(function() runManager:updatePendingRuns(runManager:tickDeadline()) end)
  while backlog do
    slice(function() backlog = runManager:catchUp(runManager:tickDeadline()) end)
  end
  report("burst of " .. frames .. " frames", string.format("longest slice %.1f ms (share %d ms), %d slices, %.2f s",
    longest * 1000, runManager.tickBudget, slices, os.clock() - start))
  runManager:deleteRun(id, true, true)
end

report("RSS at the end", rss())
report("script heap at the end", string.format("%.0f kB", collectgarbage("count")))
