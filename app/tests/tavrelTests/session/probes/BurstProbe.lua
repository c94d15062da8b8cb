-- Runtimes that send more than a tick can show: one sends 20,000 frames at once (in the sanitizer build, many seconds of
-- work for the run's model), one streams 70,000 frames a second.
-- A key typed through the X server is answered throughout within two seconds of twice the slowest answer before them
-- (while a first runtime's row and frames came: a loaded machine slows every answer alike), and every frame sent at
-- once ends up in the session: the frames are waited for while they keep coming, however slowly.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local KeyAnswers = dofile(here .. "KeyAnswers.lua")
local Check = require "tests.Check"

local burst = 20000
local streamRate, streamSeconds = 70000, 5

local manager = PeliscaApp.runManager
local keys = KeyAnswers.start()

-- Whether the run's session shows every frame its capture holds, and at least `frames` of them.
local function shown(run, frames)
  local held = run and TelemetryRun.numberOfFrames(run.id) or 0
  return run ~= nil and held >= frames and run.runData.numFrames == held
end

-- The frames the run's capture holds and its session shows: they grow while the program takes in what was sent, on a
-- loaded machine slowly; waits for them end once they have stood still for a minute.
local function taken(run)
  return run and (TelemetryRun.numberOfFrames(run.id) or 0) + run.runData.numFrames or 0
end
local quiet = 60

Session.port()
local runtime = Session.runtime("Burst.qvx")
runtime.frames(20)
-- The frame a runtime is in stays open until the next one begins.
local firstShown = keys.typeUntil(function() return shown(manager.runs[1], 19) end, quiet,
  function() return taken(manager.runs[1]) end)
for _ = 1, 10 do
  keys.type()
end
local before = keys.reset()
local run = manager.runs[1]

runtime.frames(burst)
local burstShown = keys.typeUntil(function() return shown(run, burst + 19) end, quiet, function() return taken(run) end)
local duringBurst = keys.reset()

local streaming = Session.runtime("Stream.qvx")
streaming.rate(streamRate, streamSeconds)
local streamEnd = Harness.now() + streamSeconds
keys.typeUntil(function() return Harness.now() > streamEnd end, streamSeconds + 30)
local duringStream = keys.reset()
streaming.stop()
runtime.stop()
keys.stop()

print(string.format("slowest key: %.2f s before, %.2f s in the burst, %.2f s in the stream", before, duringBurst,
  duringStream))
Check.isTrue(firstShown, "the first runtime's frames are shown")
Check.isTrue(burstShown, string.format("the session shows %d of the %d frames its capture holds (%d sent)",
  run.runData.numFrames, TelemetryRun.numberOfFrames(run.id), burst + 20))
for what, slowest in pairs({burst = duringBurst, stream = duringStream}) do
  Check.isTrue(slowest < KeyAnswers.bound(before, 2),
    string.format("a key waited %.2f s for its answer in the %s (%.2f s before)", slowest, what, before))
end
print("probe done")
