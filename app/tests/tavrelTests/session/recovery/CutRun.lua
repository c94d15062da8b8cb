-- The first start of recovery.sh's cut session, under a file size limit that its live capture outgrows (as a full
-- temporary folder cuts it): a runtime's 5,000 frames, all shown, while the capture file keeps only their start.
-- "frames N" (the frames shown) and the file "ready" tell the script that the end may come, which this start waits for.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "../probes/Session.lua")

local manager = PeliscaApp.runManager
local frames = 5000

local runtime = Session.runtime("Cut")
Session.waitFor("the live run", function() return manager:currentRun() ~= nil end)
local run = manager:currentRun()
runtime.frames(frames)
-- The last frame stays open until the next one begins.
Session.waitFor("every frame", function() return TelemetryRun.numberOfFrames(run.id) >= frames - 1 end)
assert(TelemetryRun.isCaptureCut(run.id), "the capture file was cut")

-- Written at once: the signal ends the start.
io.stdout:write(string.format("frames %d\n", TelemetryRun.numberOfFrames(run.id)))
io.stdout:flush()
Session.awaitTheSignal()
