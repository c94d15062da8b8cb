-- What the tick and selection benchmarks share (loaded with dofile, not a benchmark itself): runs of varied frames
-- read from metric tables, a run set back by a tick's frames, percentiles and their report beside the first.
local BenchRuns = {}

-- Metric tables keep one end time for the whole process: each run starts after the last.
local clock = 1e9

-- A run of `frames` frames of 1,000 to 1,400 us named `name`, each with a timer span of 400 to 700 us;
-- more(frame, start, metrics) appends a frame's further metrics.
function BenchRuns.make(frames, name, more)
  local metrics = {}
  for frame = 1, frames + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
    if frame == 1 then
      metrics[#metrics + 1] = {{valueType = "char", name = ".qvx.name"}, {value = name}}
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 400 + frame % 7 * 50, endTime = clock + 600}
    if more then
      more(frame, clock, metrics)
    end
    clock = clock + 1000 + frame % 5 * 100
  end
  return Telemetry.parseMetric(metrics)
end

-- Sets the run back by `count` frames, so that its next update brings them again as new ones.
function BenchRuns.rewind(run, count)
  local data = run.runData
  data.numFrames = data.numFrames - count
  data.sessionStatistics.lastUpdate = data.numFrames
  run.navigationState.lastSegment = data.numFrames
end

-- p50 and p95 of the samples (sorted in place).
function BenchRuns.percentiles(samples)
  table.sort(samples)
  local function at(p)
    return samples[math.max(1, math.ceil(#samples * p))]
  end
  return at(0.5), at(0.95)
end

-- report(name, frames, samples): p50 and p95 in milliseconds and their ratios to the first report of that name.
function BenchRuns.reporter()
  local base = {}
  return function(name, frames, samples)
    local p50, p95 = BenchRuns.percentiles(samples)
    base[name] = base[name] or {p50, p95}
    print(string.format("  %-34s %6d frames  p50 %8.3f ms  p95 %8.3f ms  (x%.2f, x%.2f of 1k)", name, frames, p50,
      p95, p50 / math.max(base[name][1], 1e-6), p95 / math.max(base[name][2], 1e-6)))
  end
end

return BenchRuns
