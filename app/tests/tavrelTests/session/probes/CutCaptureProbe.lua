-- A runtime whose capture file runs into the file size limit probe.sh sets for this probe, as into a full temporary
-- folder: the run keeps every frame, and Save As refuses to save the cut file as the run, says what it would lose and
-- leaves the run unsaved.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"
local FileCommands = require "commands.FileCommands"

local manager = PeliscaApp.runManager
local frames = 5000
local target = os.getenv("SESSION_PROBE_WORK") .. "/saved.kvl"
local told, asked = {}, false
Harness.respond(function(d)
  if d.kind == "alert" then
    told[#told + 1] = d.message
    return 0
  elseif d.kind == "save" then
    asked = true
    return target
  end
end)

local runtime = Session.runtime("Cut.qvx")
Session.waitFor("the live run", function() return manager:currentRun() ~= nil end)
local run = manager:currentRun()
runtime.frames(frames)
-- The last frame stays open until the next one begins.
Session.waitFor("every frame", function() return TelemetryRun.numberOfFrames(run.id) >= frames - 1 end)
local cut, kept = TelemetryRun.isCaptureCut(run.id)
Check.isTrue(cut, "the capture file was cut")

-- A test run takes what the user is told in place of the alert.
local report = Unittests_handleException
Unittests_handleException = function(message) told[#told + 1] = message end
local saved = FileCommands.saveAsFile(run.id)
Unittests_handleException = report
Check.equal(saved, false, "saved")
Check.isTrue(not asked, "a target was asked for")
Check.equal(Session.readFile(target), nil, "a file was written")
Check.equal(run.savedAs, nil, "the run's file")
Check.isTrue(FileCommands.enableSave(run), "the run stays unsaved")
local refusal = "This run cannot be saved: writing its capture file failed after " .. string.format("%d", kept) ..
  " bytes, so a saved file would lack everything the run received after them. The run stays open with all of its data."
Check.equal(told[#told], refusal)
Check.isTrue(kept >= 32768, "the file's bytes: " .. kept)
runtime.stop()
