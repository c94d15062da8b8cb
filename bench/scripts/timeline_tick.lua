-- The quarter-second poll tick of a run that follows its newest frames, at 1,000, 10,000 and 100,000 frames: the run
-- data's update alone, then the tick (script work, and the repaint it causes) with the session list alone and with
-- the Frame Timeline shown; p50 and p95 over 40 ticks and their ratio to 1,000 frames. A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/timeline_tick.lua
local WorkspaceUtils = require "ui.WorkspaceUtils"
local BenchRuns = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "BenchRuns.lua")

local ticks = 40
-- Frames a tick brings at 60 frames a second.
local framesPerTick = 15

-- Milliseconds of processor time of each of 40 ticks: work(run) after a rewind, then the paint when asked.
local function measure(run, work, withPaint)
  local script, paint = {}, {}
  for i = 1, ticks do
    BenchRuns.rewind(run, framesPerTick)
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

local report = BenchRuns.reporter()

local runManager = PeliscaApp.runManager
print("timeline tick: processor time per 0.25 s tick, " .. framesPerTick .. " new frames a tick")
for _, frames in ipairs({1000, 10000, 100000}) do
  local run = runManager:addRun(BenchRuns.make(frames, "tick.qvx"))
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
