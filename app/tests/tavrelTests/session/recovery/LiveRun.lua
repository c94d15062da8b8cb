-- The first start of recovery.sh: a runtime's frames captured live, then the data limit set to 3.25 in Preferences and
-- confirmed with Return, by keys; "sent N bytes" and the file "ready" tell the script that the end may come, which
-- this start waits for. The runtime sends 20 frames, a 3D upload longer than the pieces it writes, 200 frames, and
-- stays connected. With RECOVERY_STREAM set, the runtime then streams 70,000 frames a second, and the end may come once
-- a megabyte of them is in the live capture. With RECOVERY_TRACE set, that trace is opened last, the file "loading"
-- telling the script that its load begins: the end is to come amid it.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "../probes/Session.lua")
local DialogSupport = require "dialogs.Support"
local MainWindow = require "mainwindow.Support"
local PreferencesDialog = require "commands.PreferencesDialog"

local ids = require("commands.AppCmdAttachment").commandIDs
local manager = PeliscaApp.runManager
local commandModifier = 4

local function frames()
  local run = manager.runs[1]
  return run and TelemetryRun.numberOfFrames(run.id) or 0
end

-- The size of the live capture, of this start's only run.
local function liveCaptureBytes()
  local sizes = io.popen("cat \"$TMPDIR\"/vintar-profiler-*/'Morvane Performance Data'/*.kvl 2>/dev/null | wc -c")
  local bytes = tonumber(sizes:read("*a"))
  sizes:close()
  return bytes
end

local runtime = Session.runtime("Kept")
runtime.frames(20)
Session.waitFor("live frames", function() return frames() >= 19 end)
runtime.upload(40000, 10000)
runtime.frames(200)
local sent = runtime.sent()
Session.waitFor("every byte sent in the live capture", function() return liveCaptureBytes() == sent end)
-- Silent after its last frame, as a paused game is, the runtime leaves its session showing every frame it sent.
Session.waitFor("every frame in the live session", function() return manager.runs[1].runData.numFrames >= 219 end)

-- Preferences as a user goes there: its command, Tab from the first field to "Limit each session file to", the new
-- value typed over the old, Return. The program listens on a port of its own first, so that OK keeps it.
DialogSupport.listenOnAFreePort()
local shown
local showDialog = PreferencesDialog.showDialog
PreferencesDialog.showDialog = function(self, ...)
  shown = self
  return showDialog(self, ...)
end
MainWindow.post(ids.EDIT_PREFERENCES)
Session.waitFor("Preferences dialog", function() return shown and shown.txtPassword:UI_HasKeyboardFocus(true) end)
for _ = 1, 10 do
  if shown.txtDataLimit:UI_HasKeyboardFocus(true) then
    break
  end
  Harness.key("Tab")
  Harness.pump()
end
assert(shown.txtDataLimit:UI_HasKeyboardFocus(true), "the data limit's field has the keys")
Harness.key("a", commandModifier)
Harness.type("3.25")
Harness.key("Return")
Session.waitFor("data limit stored by OK", function() return PeliscaApp.preferences:get("General.dataLimit") == 3.25 end)

-- Written at once: a killed program flushes nothing.
io.stdout:write(string.format("sent %d bytes\n", sent))
io.stdout:flush()
if os.getenv("RECOVERY_STREAM") == "1" then
  runtime.rate(70000, 60)
  Session.waitFor("the stream in the live capture", function() return liveCaptureBytes() > sent + 1000000 end)
end
local trace = os.getenv("RECOVERY_TRACE") or ""
if trace ~= "" then
  Session.tell("loading")
  Probe.open(trace)
end
Session.awaitTheSignal()
