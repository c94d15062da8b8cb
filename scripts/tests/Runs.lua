-- Runs for the script tests: made from metric tables, announced to the run manager, and a scripted load monitor.
local Runs = {}

-- Metric tables keep one end time for the whole process: each run starts after the last.
local clock = 1000000

local function value(valueType, name, v)
  return {{valueType = valueType, name = name}, {value = v}}
end

-- A run of `frames` frames of 1000 us (or durations(n) us, at least 1000), each with a 400 us span; the session
-- values are given as {frame = n, type = "char" | "int" | "double", name = metric, value = v} entries (n from 2 on).
function Runs.make(frames, values, durations)
  local metrics = {}
  local byFrame = {}
  for _, v in ipairs(values or {}) do
    byFrame[v.frame] = byFrame[v.frame] or {}
    table.insert(byFrame[v.frame], v)
  end
  for frame = 1, frames + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = value("int", ".qvx.frame", frame)
    for _, v in ipairs(byFrame[frame + 1] or {}) do
      metrics[#metrics + 1] = value(v.type, v.name, v.value)
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 400, endTime = clock + 600}
    clock = clock + (durations and durations(frame) or 1000)
  end
  return Telemetry.parseMetric(metrics)
end

-- A load monitor that cancels itself once progress reaches cancelAt (never without one).
function Runs.monitor(cancelAt)
  local monitor = {reports = {}, canceled = false}
  function monitor:isCanceled()
    return self.canceled
  end
  function monitor:reportProgress(fraction)
    table.insert(self.reports, fraction)
    if cancelAt and fraction >= cancelAt then
      self.canceled = true
    end
  end
  return monitor
end

-- The run manager emptied of runs, for a test of its own.
function Runs.clear()
  local runManager = PeliscaApp.runManager
  for _, run in ipairs({unpack(runManager.pendingRuns)}) do
    runManager:abortPendingRun(run)
  end
  local deleted = #runManager.runs > 0
  for _, run in ipairs({unpack(runManager.runs)}) do
    runManager:deleteRun(run.id, true, true)
  end
  runManager.currentRunNumber = 0
  if deleted then
    -- As a close of several runs tells it: panels let go of the runs' trees.
    runManager.listeners:notify("runDeleted")
    runManager.listeners:notify("currentRun")
  end
  return runManager
end

return Runs
