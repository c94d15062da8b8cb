-- The quarter-second poll tick of a run that follows its newest frames, at 1,000, 10,000 and 100,000 frames: the run
-- data's update alone, then the tick (script work, and the repaint it causes) with the session list alone and with
-- the Frame Timeline shown; p50 and p95 over 40 ticks and their ratio to 1,000 frames. A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/timeline_tick.lua
local WorkspaceUtils = require "ui.WorkspaceUtils"

local ticks = 40
-- Frames a tick brings at 60 frames a second.
local framesPerTick = 15
local clock = 1e9

local function makeRun(frames)
  local metrics = {}
  for frame = 1, frames + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = {{valueType = "int", name = ".qvx.frame"}, {value = frame}}
    if frame == 1 then
      metrics[#metrics + 1] = {{valueType = "char", name = ".qvx.name"}, {value = "tick.qvx"}}
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 400 + frame % 7 * 50, endTime = clock + 600}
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

-- Sets the run back by a tick's frames, so that the next update brings them again as new ones.
local function rewind(run)
  local data, state = run.runData, run.navigationState
  data.numFrames = data.numFrames - framesPerTick
  data.sessionStatistics.lastUpdate = data.numFrames
  state.lastSegment = data.numFrames
end

-- Milliseconds of processor time of each of 40 ticks: work(run) after a rewind, then the paint when asked.
local function measure(run, work, withPaint)
  local script, paint = {}, {}
  for i = 1, ticks do
    rewind(run)
    local start = os.clock()
    work(run)
    local middle = os.clock()
    if withPaint then
      Harness.paint()
    end
    script[i], paint[i] = (middle - start) * 1000, (os.clock() - middle) * 1000
  end
  return script, paint
end

-- The poll tick of a run that is still coming in: its new frames, then the rest of the session list's poll (a run
-- read from metric tables counts as stopped, which the poll would skip).
local function poll(run)
  run.runData:update()
  require("panels.config.ConfigurationPanel").instance:pollCurrentRun()
end

local base = {}
local function report(name, frames, samples)
  local p50, p95 = percentiles(samples)
  base[name] = base[name] or {p50, p95}
  print(string.format("  %-34s %6d frames  p50 %8.3f ms  p95 %8.3f ms  (x%.2f, x%.2f of 1k)", name, frames, p50, p95,
    p50 / math.max(base[name][1], 1e-6), p95 / math.max(base[name][2], 1e-6)))
end

local runManager = PeliscaApp.runManager
print("timeline tick: processor time per 0.25 s tick, " .. framesPerTick .. " new frames a tick")
for _, frames in ipairs({1000, 10000, 100000}) do
  local run = runManager:addRun(makeRun(frames))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  Probe.settle()
  report("RunData.update alone", frames, (measure(run, function(r) r.runData:update() end)))
  WorkspaceUtils.closeTab("TimeSeries")
  Probe.settle()
  local script, paint = measure(run, poll, true)
  report("session list alone: script", frames, script)
  report("session list alone: repaint", frames, paint)
  WorkspaceUtils.jumpToTab("TimeSeries")
  Probe.settle()
  script, paint = measure(run, poll, true)
  report("with the Frame Timeline: script", frames, script)
  report("with the Frame Timeline: repaint", frames, paint)
  local first, last = run.navigationState:getFrameRangeInView(true)
  print(string.format("  frames in view %d-%d of %d", first, last, run.runData.numFrames))
  runManager:deleteRun(run.id, true, true)
  Probe.settle()
end
os.exit(0)
