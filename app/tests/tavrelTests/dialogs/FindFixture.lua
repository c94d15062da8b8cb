-- A run for the find bar's tests: eight frames of 1000 us; "Nerval.paint" (400 us) in frames 3 and 6, the tiny
-- "Nerval.blink" (1 us) in frame 5 only. Made current in the program's run manager.
local FindFixture = {}

local clock = 5000000

local function value(valueType, name, v)
  return {{valueType = valueType, name = name}, {value = v}}
end

-- A span written in a frame's lines belongs to the next frame of the run.
local spans = {[2] = {"Nerval.paint", 400}, [5] = {"Nerval.paint", 400}, [4] = {"Nerval.blink", 1}}

function FindFixture.frames()
  return 8
end

-- The run, committed and current; frames (8 unless given) of the same kind.
function FindFixture.run(frames)
  local metrics = {}
  for frame = 1, (frames or FindFixture.frames()) + 1 do
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = value("int", ".qvx.frame", frame)
    if frame == 2 then
      metrics[#metrics + 1] = value("char", ".qvx.name", "nerval.qvx")
    end
    metrics[#metrics + 1] = {name = ".player.timer", span = 300, endTime = clock + 350}
    local span = spans[frame]
    if span then
      metrics[#metrics + 1] = {name = span[1], span = span[2], endTime = clock + 800}
    end
    clock = clock + 1000
  end
  local runManager = PeliscaApp.runManager
  local run = runManager:addRun(Telemetry.parseMetric(metrics))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  return run
end

return FindFixture
