-- The later starts of recovery.sh: once the start has told of the sessions kept (or not), the runs open once the
-- start's alerts were answered with their default button (RECOVERY_RUNS of them: 1 after the signal, 0 at the start
-- after that), "run N frames" for each, and the data limit.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "../probes/Session.lua")
local RecoveredSessions = require "commands.RecoveredSessions"

local expected = tonumber(os.getenv("RECOVERY_RUNS"))
local runs = PeliscaApp.runManager.runs
Session.waitFor("the start's word on kept sessions", function() return RecoveredSessions.told end)
if expected > 0 then
  Session.waitFor("run of the kept session", function() return #runs >= expected end)
end
for _, run in ipairs(runs) do
  print(string.format("run %d frames", TelemetryRun.numberOfFrames(run.id)))
end
print("data limit " .. tostring(PeliscaApp.preferences:get("General.dataLimit")))
