-- Closing live sessions brings the program back under its memory limit with nothing opened after: sessions streamed
-- by runtimes and each looked at cross a limit set between what they hold and what the program holds without them (or
-- the limit is lowered below what they hold), File > Close All (Save Changes: No), and by the next idle tick the
-- script heap holds nothing of them; the next runtime to connect gets its row and is told no refusal. A first round
-- measures what the program holds with such sessions and without them.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Watch = dofile(here .. "MemoryLimitWatch.lua")
local Alert = require "qellua.uisupport.Alert"
local Check = require "tests.Check"
local commands = require "commands.AppCmdAttachment"

local manager = PeliscaApp.runManager
local work = os.getenv("SESSION_PROBE_WORK")
local sessions = 6
local frames = 8000
local noLimit = 2 ^ 50

-- Save Changes is answered No; what the program tells goes to `told`.
local told = Watch.failuresTold()
Harness.respond(function(d)
  if d.kind == "alert" and d.message:find("Do you want to save", 1, true) then
    return Alert.ResponseNo
  end
  return d.kind == "alert" and 0 or nil
end)

local function refusals()
  return Watch.refusals(told)
end

local resident = Watch.resident

local capture = work .. "/Streamed.kvl"
Check.isTrue(os.execute(string.format("'%s../capture-fixture' '%s' %d profiled", PROJECT_ROOT, capture,
  frames + 1)) == 0, "the capture to stream was written")
local bytes = #Session.readFile(capture)

-- The sessions streamed whole by runtimes that stay connected, `inside` (the whole stream by default) telling when they
-- are in; then each made current and drawn, as a user looks at them.
local function stream(label, inside)
  local runtimes = {}
  for i = 1, sessions do
    runtimes[i] = Session.capture(capture, bytes)
  end
  Session.waitFor(label, inside or function()
    if #manager.runs < sessions then
      return false
    end
    for _, run in ipairs(manager.runs) do
      if TelemetryRun.numberOfFrames(run.id) < frames then
        return false
      end
    end
    return true
  end, 240)
  for _, run in ipairs(manager.runs) do
    manager:setCurrentRun(run.id)
    Probe.settle()
  end
  return runtimes
end

local function closeAll(runtimes)
  commands:doCmdHandle(commands.commandIDs.FILE_CLOSEALL)
  Probe.settle()
  Check.equal(#manager.runs, 0, "sessions after Close All")
  for _, runtime in ipairs(runtimes) do
    runtime.stop()
  end
end

-- What the program holds once the allocator gave back what it could: the limit's own measure, taken by a runtime
-- refused at a limit of 0.
local function heldAfterHandBack(name)
  local before = refusals()
  Telemetry.setMemoryLimit(0)
  Session.runtime(name)
  Session.waitFor("refusal of " .. name .. " told", function() return refusals() > before end, 30)
  Telemetry.setMemoryLimit(noLimit)
  return resident()
end

-- A first round measures: what the sessions hold, and what the program holds once they are closed and their script
-- data collected.
collectgarbage("collect")
local scriptHeap = collectgarbage("count")
Telemetry.setMemoryLimit(noLimit)
local firstRound = stream("the first round's sessions")
local held = resident()
closeAll(firstRound)
collectgarbage("collect")
collectgarbage("collect")
local idle = heldAfterHandBack("Measuring.qvx")
local limit = idle + (held - idle) / 2
print(string.format("%d sessions of %d frames: %.0f MB resident with them, %.0f MB without; limit %.0f MB", sessions,
  frames, held / 2 ^ 20, idle / 2 ^ 20, limit / 2 ^ 20))
Check.isTrue(held - idle > 64 * 2 ^ 20, "the sessions hold more than 64 MB")

local shapes = {
  {name = "live sessions crossed the limit", before = true},
  {name = "the limit lowered below what the sessions hold"},
}
for _, shape in ipairs(shapes) do
  Telemetry.setMemoryLimit(shape.before and limit or noLimit)
  local runtimes = stream(shape.name, shape.before and function() return resident() > limit end)
  Telemetry.setMemoryLimit(limit)
  Check.isTrue(resident() > limit, shape.name .. ": the program holds more than the limit")
  closeAll(runtimes)
  local left = collectgarbage("count") - scriptHeap
  Check.isTrue(left < 2048, string.format("%s: the script heap holds %.1f MB more after Close All than before the "
    .. "sessions", shape.name, left / 1024))
  local before = refusals()
  local runtime = Session.runtime("After Close All.qvx")
  Check.isTrue(Probe.waitRuns(1, 20), shape.name .. ": the runtime after Close All has its row")
  Check.equal(refusals(), before, shape.name .. ": refusals told after Close All")
  print(string.format("%s: after Close All a runtime was served; resident %.0f MB", shape.name, resident() / 2 ^ 20))
  runtime.stop()
  closeAll({})
end
print("probe done")
