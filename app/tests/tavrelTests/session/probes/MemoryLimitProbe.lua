-- Closing sessions brings the program back under its memory limit: at a limit that the open captures crossed (File >
-- Open refused, told) and with runtimes refused (told once), File > Close All; then a capture opens whole, a refusal of
-- a runtime over the limit is told again, and a runtime under it is served. The limit is set two captures' worth above
-- what the program holds after two captures of the same size were opened and closed.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Watch = dofile(here .. "MemoryLimitWatch.lua")
local Check = require "tests.Check"
local commands = require "commands.AppCmdAttachment"

local manager = PeliscaApp.runManager
local work = os.getenv("SESSION_PROBE_WORK")
local frames = 4000
local mostCaptures = 24

-- The failures the program tells (handed to the test run in place of alerts).
local handleException = Unittests_handleException
local told = Watch.failuresTold()

local function refusals()
  return Watch.refusals(told)
end

local resident = Watch.resident

local captures = 0
local function capture()
  captures = captures + 1
  local path = string.format("%s/Capture-%d.kvl", work, captures)
  Check.isTrue(os.execute(string.format("'%s' file '%s' %d", os.getenv("SESSION_FAKE_RUNTIME"), path, frames)) == 0,
    "the capture " .. path .. " was written")
  return path
end

-- File > Open of the capture; each is the probe's progress: its limit counts from the last one, however long a loaded
-- machine takes over them.
local function open(path)
  local opened = Probe.open(path)
  Harness.progressed()
  return opened
end

local function openedFrames()
  local run = manager.runs[#manager.runs]
  return run and TelemetryRun.numberOfFrames(run.id)
end

local function closeAll()
  commands:doCmdHandle(commands.commandIDs.FILE_CLOSEALL)
  Probe.settle()
  Check.equal(#manager.runs, 0, "sessions after Close All")
end

-- A runtime that connects; the refusals told rise by one within the seconds.
local function refusedRuntime(name)
  local before = refusals()
  Session.runtime(name)
  Session.waitFor("refusal of " .. name .. " told", function() return refusals() > before end, 30)
end

-- Two captures of the same size opened and closed: the first's first-use costs stay below the limit, the second
-- tells what a capture costs.
local before = resident()
Check.isTrue(open(capture()), "the first capture opened")
local wholeFrames = openedFrames()
local first = resident()
Check.isTrue(open(capture()), "the second capture opened")
local cost = resident() - first
closeAll()
local limit = resident() + 2 * cost
print(string.format("captures of %d frames: %d frames; resident %.0f MB before, %.0f MB with the first, a capture "
  .. "%.0f MB; limit %.0f MB", frames, wholeFrames, before / 2 ^ 20, first / 2 ^ 20, cost / 2 ^ 20, limit / 2 ^ 20))
Telemetry.setMemoryLimit(limit)

-- Captures until File > Open is refused.
local opened = 0
while open(capture()) do
  opened = opened + 1
  Check.isTrue(opened < mostCaptures, string.format("%d captures opened below a limit %.0f MB above what the program "
    .. "held", opened, 2 * cost / 2 ^ 20))
end
Check.isTrue(refusals() == 1, "File > Open over the limit told: " .. table.concat(told, "; "))
-- Refusals of runtimes begin before Close All (at a limit of 0, whatever the allocator could give back), told once.
Telemetry.setMemoryLimit(0)
refusedRuntime("Over the limit.qvx")
Telemetry.setMemoryLimit(limit)
print(string.format("%d captures opened, then refused; resident %.0f MB", opened, resident() / 2 ^ 20))

closeAll()
local toldBefore = #told
Check.isTrue(open(capture()), "a capture opened after Close All")
Check.equal(openedFrames(), wholeFrames, "frames of the capture opened after Close All")
Check.equal(#told, toldBefore, "failures told opening it: " .. table.concat(told, "; ", toldBefore + 1))
print(string.format("after Close All: a capture opened whole; resident %.0f MB", resident() / 2 ^ 20))

Telemetry.setMemoryLimit(0)
refusedRuntime("Over the limit again.qvx")
Telemetry.setMemoryLimit(limit)
local runtime = Session.runtime("Under the limit.qvx")
Check.isTrue(Probe.waitRuns(2, 30), "the runtime under the limit has its row")
runtime.stop()
Unittests_handleException = handleException
print("probe done")
