-- The run of the capture given on the command line ($MAINWINDOW_CAPTURE): "current N frames" once it is current;
-- "no capture" at once without one.
local Waiting = require "tests.bindings.Waiting"

local path = os.getenv("MAINWINDOW_CAPTURE")
if not path or path == "" then
  print("no capture")
  return
end
local run = Waiting.on(function()
  local current = PeliscaApp.runManager:currentRun()
  return current and current.savedAs == path and current
end)
assert(run, "the capture's run is current")
print(string.format("current %d frames", TelemetryRun.numberOfFrames(run.id)))
