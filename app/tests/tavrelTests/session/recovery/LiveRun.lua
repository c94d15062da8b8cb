-- The first start of recovery.sh: a runtime's frames captured live, then the data limit set to 3.25 in Preferences and
-- confirmed with Return, by keys; "live N frames" and the file "ready" tell the script that the signal may come,
-- which this start waits for.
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

Session.runtime("Kept").frames(30)
Session.waitFor("live frames", function() return frames() >= 29 end)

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
io.stdout:write(string.format("live %d frames\n", frames()))
io.stdout:flush()
local ready = io.open(os.getenv("SESSION_PROBE_WORK") .. "/ready", "w")
ready:write("ready")
ready:close()
Harness.run(120)
print("not ended by the signal")
os.exit(9)
