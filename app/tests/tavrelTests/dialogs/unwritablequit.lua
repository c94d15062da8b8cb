-- File > Exit as a user quits (SIGTERM as the system ends the program when UNWRITABLE_QUIT is "signal"), after a
-- change of the layout and of the recording setting of Settings for New Sessions, which are written only as the
-- program ends. Each alert the end tells is "alert N window" (or "alert N no window" when the main window has gone),
-- then "told N LINE" per line of it; the program ends before the probe does.
local Support = require "mainwindow.Support"
local Workspace = require "qellua.qelWorkspace"

local alerts = 0
Unittests_handleException = function(message)
  alerts = alerts + 1
  Probe.line(string.format("alert %d %s", alerts, Workspace.GetMainTLW() and "window" or "no window"))
  for line in (tostring(message) .. "\n"):gmatch("(.-)\n") do
    Probe.line(string.format("told %d %s", alerts, line))
  end
end

Workspace.ToggleTabState("TraceLog")
local providers = PeliscaApp.telemetryConfig.dataProviders
local recording = providers[#providers].combo
recording.set(not recording.get())
Probe.settle()
if os.getenv("UNWRITABLE_QUIT") == "signal" then
  os.execute("kill -TERM $PPID")
else
  Support.post(105)
end
Harness.run(60)
print("still running after the request to end")
os.exit(9)
