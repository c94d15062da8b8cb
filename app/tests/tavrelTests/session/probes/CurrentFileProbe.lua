-- A capture file given on the command line: its run is current, with its row and the window's title.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"

local path = os.getenv("SESSION_PROBE_WORK") .. "/Frames.kvl"
Check.isTrue(Probe.waitRuns(1, 30), "the file became a run")
local rows = Session.printed(Probe.sessions)
Check.equal(rows, "session 1 1 0 0 Frames.kvl")
Check.equal(Session.printed(Probe.title), "title " .. path .. " - Morvane Pelisca Kesh")
local name = Session.printed(Probe.texts, "Configuration")
Check.isTrue(name:find("\ntext %- 1 Frames%.kvl\n") ~= nil, name)
local run = PeliscaApp.runManager:currentRun()

-- The probe's selection of frames in the current run, once they arrived.
Session.waitFor("frames", function() return run.navigationState.lastSegment >= 7 end)
Probe.select(3, 7)
Check.equal(run.navigationState.selectionStart, 3)
Check.equal(run.navigationState.selectionEnd, 7)
print("probe done")
