-- The first start of unsavedkept.sh: sessions saved, then shown unsaved as their files leave their names. Three
-- runtimes send 300, 310 and 320 frames and end; each session is saved as its own file (the capture moved there).
-- Session B, a file of 2,000 frames opened, is saved over the first one's file; the second one's file is removed and
-- the third one's renamed. A fourth runtime sends 330 frames and its session is never saved. Once the three show
-- unsaved, "shown N frames" for each unsaved session (B, saved and unchanged, is not among them) and the file "ready"
-- tell the script driving this start that the end may come.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "../probes/Session.lua")
local Check = require "tests.Check"
local FileCommands = require "commands.FileCommands"

local work = os.getenv("SESSION_PROBE_WORK")
local manager = PeliscaApp.runManager

local target
Harness.respond(function(d)
  if d.kind == "save" then
    return target
  end
  return 0
end)

local function saveAs(run, file)
  target = file
  Check.isTrue(FileCommands.saveAsFile(run.id), "saved as " .. file)
end

-- A runtime's session once the runtime has sent its frames and ended.
local function endedSession(name, frames)
  local runtime = Session.runtime(name)
  runtime.frames(frames)
  local run
  Session.waitFor(name .. "'s frames", function()
    run = manager.runs[#manager.runs]
    return run and run.runData.qvxName == name and TelemetryRun.numberOfFrames(run.id) >= frames - 1
  end)
  runtime.stop()
  Session.waitFor("the end of " .. name, function() return not TelemetryRun.isRunActive(run.id) end)
  return run
end

local replaced = endedSession("Replaced.qvx", 300)
local removed = endedSession("Removed.qvx", 310)
local renamed = endedSession("Renamed.qvx", 320)
for run, name in pairs({[replaced] = "Replaced", [removed] = "Removed", [renamed] = "Renamed"}) do
  saveAs(run, work .. "/" .. name .. ".kvl")
end

local writer = PROJECT_ROOT .. "../capture-fixture"
Check.equal(os.execute(string.format("'%s' '%s/B.kvl' 2001", writer, work)), 0, "capture-fixture wrote B.kvl")
Check.isTrue(FileCommands.openFile(work .. "/B.kvl"), "opened B.kvl")
local b = manager:currentRun()
saveAs(b, replaced.savedAs)
os.remove(removed.savedAs)
os.rename(renamed.savedAs, work .. "/Renamed-moved.kvl")
local never = endedSession("Never.qvx", 330)

Session.waitFor("the three sessions shown unsaved", function()
  return replaced:isDirty() and removed:isDirty() and renamed:isDirty()
end)
Check.isTrue(not b:isDirty(), "B, saved and unchanged, shows unsaved")
for _, run in ipairs({replaced, removed, renamed, never}) do
  print(string.format("shown %d frames", TelemetryRun.numberOfFrames(run.id)))
end
io.stdout:flush()
Session.awaitTheSignal()
