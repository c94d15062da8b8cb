-- The later starts of recovery.sh: once the start has told of the sessions kept (or not), the runs open once the
-- start's alerts were answered with their default button (RECOVERY_RUNS of them: 1 after the signal, 0 at the start
-- after that), and the failures their loads tell are told (RECOVERY_FAILURES of them, each printed "told MESSAGE";
-- without it a failure fails the start); then "run N frames" for each run, and the data limit.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "../probes/Session.lua")
local RecoveredSessions = require "commands.RecoveredSessions"

-- A load tells its failures through the event pump, after the run it opened; a test run takes them in place of the
-- alert.
local failures = 0
local failuresTold = tonumber(os.getenv("RECOVERY_FAILURES") or "0")
if failuresTold > 0 then
  Unittests_handleException = function(message)
    failures = failures + 1
    print("told " .. message)
  end
end

local expected = tonumber(os.getenv("RECOVERY_RUNS"))
local runs = PeliscaApp.runManager.runs
Session.waitFor("the start's word on kept sessions", function() return RecoveredSessions.told end)
if expected > 0 then
  Session.waitFor("run of the kept session", function() return #runs >= expected end)
end
Session.waitFor("the loads' failures told", function() return failures >= failuresTold end)
for _, run in ipairs(runs) do
  print(string.format("run %d frames", TelemetryRun.numberOfFrames(run.id)))
end
print("data limit " .. tostring(PeliscaApp.preferences:get("General.dataLimit")))
